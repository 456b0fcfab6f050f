// Benchmark of long answers in the Ask tab (not a test: it prints its
// numbers and fails only when the answer does not arrive whole), in a fresh
// `stackmere --serve` with our fake model endpoint:
//
// - long: an answer of about 200 kB of Markdown in 10,000 pieces, a
//   millisecond apart. The page's frames are recorded with the blocks of
//   the live answer drawn at each; the figure is the mean frame gap while
//   the answer's last tenth of blocks streams in against the same while its
//   first tenth did (late piece against early piece, same answer, same run), with the
//   main thread's long-task time in each tenth.
// - huge: one piece of 50 MB (BENCH_HUGE_MB): the longest frame gap from
//   the question to the stored answer shown (against the longest gap of the
//   200 kB answer when both run), the renderer's peak resident memory, the
//   block elements in the page, and the thread opened again: the time to
//   its stored answer and the longest task. A renderer past
//   BENCH_RENDERER_LIMIT_MB (4,000) has its page closed and is reported so.
// - endless: an answer that never ends, pieces a millisecond apart, Stop
//   pressed after 10 s: the mean frame gap in the second before Stop
//   against the first second of the answer, and the time from Stop to the
//   stored answer.
//
// - library: a question asked, its answer streamed and its citation opened
//   in a notebook of 50 books of 1,000 passages each (50,000 passages,
//   found by word), against the same in a notebook of one book of 1,000:
//   question to the first piece shown, the chip's click to the reader at
//   the cited page, the sources list opened, and the longest task.
//
//   node tests/browser/assistant_stream.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
// - block (only when asked for): an answer of BENCH_BLOCK_MB megabytes
//   (1, 5 and 20) that is one paragraph without a line break, or one code
//   fence never closed, against the same size in ordinary paragraphs,
//   streamed in pieces of 2,000 characters: the longest frame gap while it
//   streams and in the 2 s after it is stored, the thread opened again, the
//   renderer's peak and the longest text of one block element.
//
//   node tests/browser/assistant_stream.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
//   BENCH_ONLY=long (or huge, endless, library, block) runs one part alone; BENCH_ROUNDS=n.
import { median, ms, printProfile, withBackend, withBrowser, withPage } from "./bench_support.mjs";
import { reply, startFakeModelEndpoint } from "./fake_model_endpoint.mjs";
import { buildPdf, importInNotebook, pageLines } from "./reader_fixtures.mjs";
import { rendererMb } from "./renderer_memory.mjs";

const ONLY = process.env.BENCH_ONLY ?? "";
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const PIECES = Number(process.env.BENCH_PIECES ?? 10_000);
const HUGE_MB = Number(process.env.BENCH_HUGE_MB ?? 50);
/** BENCH_PROFILE=1: the huge answer's CPU profile and its long tasks. */
const PROFILE = process.env.BENCH_PROFILE === "1";

/** About 20 characters a piece: paragraphs with marks, citations, lists and
 * code, as an answer has them. */
function longAnswerPieces(count) {
  const pieces = [];
  for (let i = 0; pieces.length < count; i++) {
    const block =
      i % 12 === 5
        ? "```\nfor step in range(3):\n    flow(step)\n```\n\n"
        : i % 12 === 9
          ? `- the delta ${i} [1]\n- the dams ${i} [2]\n\n`
          : `The river ${i} **rose** in spring [${(i % 3) + 1}], and the _silt_ settled by the \`delta\` as before.\n\n`;
    for (let at = 0; at < block.length && pieces.length < count; at += 20) pieces.push(block.slice(at, at + 20));
  }
  return pieces;
}

async function useFakeModel(app, endpoint) {
  await app.invoke("save_llm_settings", {
    patch: { enabled: true, preset: "ollama", baseUrl: endpoint.baseUrl, chatModel: "fake-chat", embeddingModel: "", strict: true, temperature: 0.2 },
  });
  const book = buildPdf({ pages: [{ lines: ["Floods come every spring.", ...pageLines("floods", 1, 6)] }] });
  const opened = await importInNotebook(app, "Floods.pdf", book);
  await app.invoke("index_document_content", { documentId: opened.document.id, pages: [{ page: 1, text: "Floods come every spring. The dams changed the river." }] });
  return opened;
}

/** Opens the Ask tab and starts recording frames: each frame's time, the
 * live answer's length then, and the long tasks. */
async function openAsk(page, app, opened) {
  await page.addInitScript(() => {
    window.__long = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__long.push([entry.startTime, entry.duration]);
    }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=split`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.getByRole("tab", { name: "Ask" }).click();
  await page.getByRole("textbox", { name: "Question" }).waitFor();
  await page.waitForTimeout(1000);
  await page.evaluate(() => {
    window.__frames = [];
    const tick = (t) => {
      // Blocks read so far: reading the text itself would cost the frame
      // as much as the answer is long. A build that draws the answer in
      // parts counts them on the live end; one that draws it whole has
      // them all in its note.
      const live = document.querySelector("[data-testid=assistant-live]");
      const note = live?.querySelector("[data-testid=markdown-note]");
      const counted = live?.dataset.blocks;
      window.__frames.push([t, counted !== undefined ? Number(counted) : note ? note.childElementCount : live ? 0 : -1]);
      window.__tick = requestAnimationFrame(tick);
    };
    window.__tick = requestAnimationFrame(tick);
  });
}

/** Asks in a conversation of its own: in a thread with history the backend
 * first has the model rewrite the question, and the scripted answer (one
 * without end, or 50 MB) would be that rewrite's reply too. */
async function ask(page) {
  await page.getByTitle("New conversation").click();
  await page.getByRole("textbox", { name: "Question" }).fill("What did the dams change?");
  await page.getByRole("textbox", { name: "Question" }).press("Enter");
  await page.getByTestId("assistant-live").waitFor({ timeout: 120_000 });
}

/** Until the answer is stored and shown in place of the live one. */
async function answered(page) {
  await page.getByTestId("assistant-live").waitFor({ state: "detached", timeout: 900_000 });
  await page.getByTestId("assistant-message").last().waitFor();
}

const recorded = (page) =>
  page.evaluate(() => {
    cancelAnimationFrame(window.__tick);
    return { frames: window.__frames, long: window.__long };
  });

const mean = (values) => values.reduce((a, b) => a + b, 0) / Math.max(1, values.length);

/** Mean gap before each frame whose time `pick` accepts, the long-task time
 * begun in that stretch, and how many frames it had. */
function stretch(frames, long, pick) {
  const gaps = [];
  let from = Infinity;
  let to = -Infinity;
  for (let i = 1; i < frames.length; i++) {
    if (!pick(frames[i], i)) continue;
    gaps.push(frames[i][0] - frames[i - 1][0]);
    from = Math.min(from, frames[i - 1][0]);
    to = Math.max(to, frames[i][0]);
  }
  const busy = long.filter(([start]) => start >= from && start <= to).reduce((sum, [, duration]) => sum + duration, 0);
  return { gap: mean(gaps), busy, frames: gaps.length };
}

const longestGap = (frames) => Math.max(0, ...frames.slice(1).map(([t], i) => t - frames[i][0]));

async function longRound(chromium, app, opened, endpoint) {
  const pieces = longAnswerPieces(PIECES);
  const total = pieces.join("").length;
  endpoint.on("POST", "/v1/chat/completions", reply.chatStream(pieces, { delayMs: 1 }));
  return withPage(chromium, async (page) => {
    await openAsk(page, app, opened);
    await ask(page);
    await answered(page);
    const { frames, long } = await recorded(page);
    const blocks = Math.max(0, ...frames.map(([, count]) => count));
    if (blocks < 1000) throw new Error(`the live answer drew only ${blocks} blocks`);
    const early = stretch(frames, long, ([, count]) => count > 0 && count <= blocks * 0.1);
    const late = stretch(frames, long, ([, count]) => count >= blocks * 0.9);
    return { early, late, longest: longestGap(frames), total };
  });
}

/** The renderer's resident memory sampled every half second while `run`
 * runs: its peak, in MB. Past `limit` MB the page is closed, so a build
 * that cannot hold the answer does not take the machine down with it. */
async function withRendererWatch(browser, page, limit, run) {
  let peak = 0;
  let over = false;
  const timer = setInterval(async () => {
    const mb = await rendererMb(browser).catch(() => 0);
    peak = Math.max(peak, mb);
    if (mb > limit && !over) {
      over = true;
      await page.close().catch(() => {});
    }
  }, 500);
  try {
    return { ...(await run()), peak };
  } catch (error) {
    if (over) return { over: true, peak };
    throw error;
  } finally {
    clearInterval(timer);
  }
}

const RENDERER_LIMIT_MB = Number(process.env.BENCH_RENDERER_LIMIT_MB ?? 4000);

/** Block elements in the page's notes, and whether the answer's end shows. */
const drawnBlocks = (page) => page.evaluate(() => document.querySelectorAll("[data-testid=assistant-messages] [data-testid=markdown-note] > *").length);

/** The longest text of one block element in the conversation. */
const longestBlockText = (page) =>
  page.evaluate(() => Math.max(0, ...[...document.querySelectorAll("[data-testid=assistant-messages] [data-testid=markdown-note] > *")].map((el) => el.textContent.length)));

/** An answer streamed as `pieces`, until stored and shown, then its thread
 * opened again: the longest frame gap from the question to the stored
 * answer and in the `settle` ms after it, the renderer's peak, what the
 * page holds of it, and the stored answer shown again. */
async function wholeAnswerRound(chromium, app, opened, endpoint, pieces, { delayMs = 0, settle = 0, profile = false } = {}) {
  endpoint.on("POST", "/v1/chat/completions", reply.chatStream(pieces, { delayMs }));
  return withPage(chromium, (page) =>
    withRendererWatch(chromium.browser, page, RENDERER_LIMIT_MB, async () => {
      await openAsk(page, app, opened);
      const cdp = profile ? await page.context().newCDPSession(page) : null;
      if (cdp) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
        await cdp.send("Profiler.start");
      }
      const asked = await page.evaluate(() => performance.now());
      await ask(page);
      await answered(page);
      const shown = await page.evaluate(() => performance.now());
      if (cdp) {
        printProfile((await cdp.send("Profiler.stop")).profile, { title: "question to stored answer, by own time", top: 20 });
        const tasks = await page.evaluate(() => window.__long.filter(([, d]) => d >= 100));
        console.log(`  tasks of 100 ms or more (from the question): ${tasks.map(([t, d]) => `${ms(d)} at +${ms(t - asked)}`).join("; ")}`);
      }
      if (settle > 0) await page.waitForTimeout(settle);
      const { frames } = await recorded(page);
      const blocks = await drawnBlocks(page);
      const longestBlock = await longestBlockText(page);
      // The thread opened again: the stored answer is read and drawn anew.
      await page.getByRole("tab", { name: "Map" }).click();
      await page.getByTestId("assistant-messages").waitFor({ state: "detached" });
      await page.evaluate(() => (window.__long = []));
      const reopening = await page.evaluate(() => performance.now());
      await page.getByRole("tab", { name: "Ask" }).click();
      await page.getByTestId("assistant-message").last().waitFor({ timeout: 900_000 });
      const reopened = (await page.evaluate(() => performance.now())) - reopening;
      const reopenLongest = await page.evaluate(() => Math.max(0, ...window.__long.map(([, d]) => d)));
      return {
        longest: longestGap(frames.filter(([t]) => t >= asked && t <= shown)),
        afterStored: longestGap(frames.filter(([t]) => t >= shown)),
        total: shown - asked,
        blocks,
        longestBlock,
        reopened,
        reopenLongest,
      };
    }),
  );
}

async function hugeRound(chromium, app, opened, endpoint) {
  const piece = longAnswerPieces(Math.ceil((HUGE_MB * 1_000_000) / 20)).join("").slice(0, HUGE_MB * 1_000_000);
  const round = await wholeAnswerRound(chromium, app, opened, endpoint, [piece], { profile: PROFILE });
  return { ...round, longest: Math.max(round.longest ?? 0, round.afterStored ?? 0) };
}

/** The answer of a model caught in a loop, `mb` megabytes: one paragraph
 * without a line break, a code fence never closed, or (to hold them
 * against) the same size in ordinary paragraphs; streamed in pieces of
 * BLOCK_PIECE characters. */
const BLOCK_PIECE = 2000;
function loopingAnswer(shape, mb) {
  const size = mb * 1_000_000;
  const unit =
    shape === "paragraph" ? "The model says this again [1] and " : shape === "fence" ? "loop(again); // [1] as before\n" : "The river **rose** in spring [1], and the silt settled.\n\n";
  const text = (shape === "fence" ? "```\n" : "") + unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
  const pieces = [];
  for (let at = 0; at < text.length; at += BLOCK_PIECE) pieces.push(text.slice(at, at + BLOCK_PIECE));
  return pieces;
}
const BLOCK_SIZES = (process.env.BENCH_BLOCK_MB ?? "1,5,20").split(",").map(Number);
const BLOCK_SHAPES = (process.env.BENCH_BLOCK_SHAPES ?? "paragraphs,paragraph,fence").split(",");

async function endlessRound(chromium, app, opened, endpoint) {
  endpoint.on("POST", "/v1/chat/completions", reply.chatStream(longAnswerPieces(500), { delayMs: 1, forever: true }));
  return withPage(chromium, async (page) => {
    await openAsk(page, app, opened);
    await ask(page);
    await page.getByTestId("assistant-live").getByText("river", { exact: false }).first().waitFor({ timeout: 120_000 });
    const started = await page.evaluate(() => performance.now());
    await page.waitForTimeout(10_000);
    const stopAt = await page.evaluate(() => performance.now());
    await page.getByRole("button", { name: "Stop" }).click();
    await answered(page);
    const stored = await page.evaluate(() => performance.now());
    const { frames, long } = await recorded(page);
    const first = stretch(frames, long, ([t]) => t >= started && t < started + 1000);
    const last = stretch(frames, long, ([t]) => t >= stopAt - 1000 && t < stopAt);
    return { first, last, stopToStored: stored - stopAt };
  });
}

const LIBRARY_BOOKS = Number(process.env.BENCH_LIBRARY_BOOKS ?? 50);
const PASSAGES_PER_BOOK = 1000;

/** `books` books in one notebook, each with PASSAGES_PER_BOOK pages of
 * about 900 characters (one passage each) that all hold the word "delta". */
async function libraryOf(app, books) {
  let notebook = null;
  let first = null;
  for (let b = 0; b < books; b++) {
    const opened = await importInNotebook(app, `Book ${b}.pdf`, buildPdf({ pages: [1, 2, 3].map((n) => ({ lines: pageLines(`book${b}`, n, 4) })) }));
    if (notebook === null) {
      notebook = opened.notebook;
      first = opened;
    } else {
      await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: opened.document.id });
    }
    const pages = Array.from({ length: PASSAGES_PER_BOOK }, (_, p) => ({
      page: p + 1,
      text: `Book ${b} page ${p + 1}: the delta of river ${b}-${p} holds silt. `.repeat(14),
    }));
    await app.invoke("index_document_content", { documentId: opened.document.id, pages });
  }
  return first;
}

async function libraryRound(chromium, app, opened, endpoint) {
  endpoint.on("POST", "/v1/chat/completions", reply.chatStream(["The delta ", "holds silt [1]."], { delayMs: 50 }));
  return withPage(chromium, async (page) => {
    await openAsk(page, app, opened);
    await page.evaluate(() => (window.__long = []));
    const asked = await page.evaluate(() => performance.now());
    await ask(page);
    await page.getByTestId("assistant-live").getByText("The delta", { exact: false }).waitFor({ timeout: 120_000 });
    const firstPiece = (await page.evaluate(() => performance.now())) - asked;
    await answered(page);
    const chip = page.getByTestId("assistant-message").last().getByTestId("citation-chip");
    await chip.waitFor({ timeout: 120_000 });
    const cited = Number(/p+\. (\d+)/.exec(await chip.getAttribute("title"))[1]);
    const clicked = await page.evaluate(() => performance.now());
    await chip.click();
    const field = page.getByRole("textbox", { name: /^Page \d+ of \d+/ });
    for (let i = 0; i < 600 && (await field.inputValue()) !== String(cited); i++) await page.waitForTimeout(50);
    const opening = (await page.evaluate(() => performance.now())) - clicked;
    const listed = await page.evaluate(() => performance.now());
    await page.getByRole("button", { name: "Notebook sources" }).click();
    await page.getByTestId("source-index-row").first().waitFor({ timeout: 120_000 });
    const sources = (await page.evaluate(() => performance.now())) - listed;
    await page.keyboard.press("Escape");
    const longest = await page.evaluate(() => Math.max(0, ...window.__long.map(([, d]) => d)));
    return { firstPiece, opening, sources, longest };
  });
}

async function libraryPart(chromium, endpoint) {
  const results = {};
  for (const books of [1, LIBRARY_BOOKS]) {
    await withBackend(
      async () => {},
      async (app) => {
        await app.invoke("save_llm_settings", {
          patch: { enabled: true, preset: "ollama", baseUrl: endpoint.baseUrl, chatModel: "fake-chat", embeddingModel: "", strict: true, temperature: 0.2 },
        });
        const opened = await libraryOf(app, books);
        const rounds = [];
        for (let round = 0; round < ROUNDS; round++) rounds.push(await libraryRound(chromium, app, opened, endpoint));
        results[books] = rounds;
      },
    );
  }
  const big = results[LIBRARY_BOOKS];
  const small = results[1];
  const line = (label, key) => {
    const a = median(big.map((r) => r[key]));
    const b = median(small.map((r) => r[key]));
    console.log(`  ${label}: ${ms(a)} vs ${ms(b)} (${(a / b).toFixed(2)}×)`);
  };
  console.log(`library of ${LIBRARY_BOOKS * PASSAGES_PER_BOOK} passages vs ${PASSAGES_PER_BOOK}, median of ${ROUNDS} rounds`);
  line("question to the first piece shown", "firstPiece");
  line("citation chip to the cited page", "opening");
  line("sources list opened", "sources");
  line("longest task", "longest");
}

await withBrowser(async (chromium) => {
  const endpoint = await startFakeModelEndpoint();
  try {
    if (ONLY === "library") return await libraryPart(chromium, endpoint);
    await withBackend(
      async () => {},
      async (app) => {
        const opened = await useFakeModel(app, endpoint);
        let longestLong = null;
        if (ONLY === "" || ONLY === "long") {
          const rounds = [];
          for (let round = 0; round < ROUNDS; round++) rounds.push(await longRound(chromium, app, opened, endpoint));
          const lateGap = median(rounds.map((r) => r.late.gap));
          const earlyGap = median(rounds.map((r) => r.early.gap));
          longestLong = median(rounds.map((r) => r.longest));
          console.log(`long answer: ${rounds[0].total} characters in ${PIECES} pieces, 1 ms apart, median of ${ROUNDS} rounds`);
          console.log(`  frame gap, last tenth vs first tenth: ${ms(lateGap)} vs ${ms(earlyGap)} (${(lateGap / earlyGap).toFixed(2)}×)`);
          console.log(`  long-task time, last tenth vs first tenth: ${ms(median(rounds.map((r) => r.late.busy)))} vs ${ms(median(rounds.map((r) => r.early.busy)))}`);
          console.log(`  longest frame gap: ${ms(longestLong)}; rounds: ${rounds.map((r) => `${(r.late.gap / r.early.gap).toFixed(2)}×`).join(", ")}`);
        }
        if (ONLY === "" || ONLY === "huge") {
          const rounds = [];
          for (let round = 0; round < Math.min(ROUNDS, 2); round++) rounds.push(await hugeRound(chromium, app, opened, endpoint));
          const peaks = rounds.map((r) => `${r.peak.toFixed(0)} MB`).join(", ");
          if (rounds.some((r) => r.over)) {
            console.log(`one piece of ${HUGE_MB} MB: the renderer passed ${RENDERER_LIMIT_MB} MB and the page was closed (peaks ${peaks})`);
          } else {
            const longest = median(rounds.map((r) => r.longest));
            const versus = longestLong === null ? "" : ` vs ${ms(longestLong)} for the long answer (${(longest / longestLong).toFixed(2)}×)`;
            console.log(`one piece of ${HUGE_MB} MB: longest frame gap ${ms(longest)}${versus}; question to stored answer ${ms(median(rounds.map((r) => r.total)))}`);
            console.log(`  renderer peak ${peaks}; block elements in the page once stored: ${rounds.map((r) => r.blocks).join(", ")}`);
            console.log(`  opened again: stored answer shown in ${rounds.map((r) => ms(r.reopened)).join(", ")}, longest task ${rounds.map((r) => ms(r.reopenLongest)).join(", ")}`);
          }
        }
        if (ONLY === "block") {
          for (const mb of BLOCK_SIZES) {
            for (const shape of BLOCK_SHAPES) {
              const rounds = [];
              for (let round = 0; round < Math.min(ROUNDS, 2); round++) {
                rounds.push(await wholeAnswerRound(chromium, app, opened, endpoint, loopingAnswer(shape, mb), { delayMs: 1, settle: 2000 }));
              }
              if (rounds.some((r) => r.over)) {
                console.log(`${mb} MB, ${shape}: the renderer passed ${RENDERER_LIMIT_MB} MB (peaks ${rounds.map((r) => r.peak.toFixed(0)).join(", ")} MB)`);
                continue;
              }
              const list = (key, unit = ms) => rounds.map((r) => unit(r[key])).join(", ");
              console.log(
                `${mb} MB, ${shape}: longest frame gap streaming ${list("longest")}; after stored ${list("afterStored")}; question to stored ${list("total")}; ` +
                  `reopened ${list("reopened")}, longest task ${list("reopenLongest")}; renderer peak ${list("peak", (v) => v.toFixed(0) + " MB")}; ` +
                  `block elements ${list("blocks", String)}, longest ${list("longestBlock", String)} characters`,
              );
            }
          }
        }
        if (ONLY === "" || ONLY === "endless") {
          const rounds = [];
          for (let round = 0; round < ROUNDS; round++) rounds.push(await endlessRound(chromium, app, opened, endpoint));
          const last = median(rounds.map((r) => r.last.gap));
          const first = median(rounds.map((r) => r.first.gap));
          console.log(`endless answer, Stop after 10 s: frame gap in the last second vs the first: ${ms(last)} vs ${ms(first)} (${(last / first).toFixed(2)}×)`);
          console.log(`  Stop to the stored answer shown: ${ms(median(rounds.map((r) => r.stopToStored)))} (rounds ${rounds.map((r) => ms(r.stopToStored)).join(", ")})`);
        }
      },
    );
  } finally {
    await endpoint.stop();
  }
});
