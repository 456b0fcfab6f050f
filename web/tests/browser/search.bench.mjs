// Benchmark of the search screen (prints numbers, asserts nothing): a
// library of 500 indexed documents; the time from the last keystroke of a
// query to the frame showing its results, less the 250 ms debounce, against
// two baselines measured from the page in the same run for the same query:
// `search_document_content` alone (its answer's last byte in), and the same
// call followed by the next frame painted, measured as the results' frame is
// (no screen can show an answer before the frame after it comes).
//
//   node tests/browser/search.bench.mjs   (BENCH_DOCUMENTS to change the
//   size, BENCH_ROUNDS the number of rounds; BENCH_LIBRARY a data folder
//   that keeps the library between runs, filled by the first and searched
//   as it is by the next, BENCH_ROUNDS=0 only filling it;
//   STACKMERE_BASE_BINARY another build to run in turn with this one, round
//   by round, each on its own copy of the same library; BENCH_TRACE=1 traces
//   every keystroke, prints the page's main-thread tasks from the request to
//   the frame painted for the first round's and the medians of the page's
//   processor time from the answer to that frame (the times then include
//   the tracing's own cost), BENCH_TRACE_OUT a folder to keep the traces in)
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { binary, median, ms, report, withBrowser, withPage } from "./bench_support.mjs";
import { FRAME_TRACE_CATEGORIES, summarizeTrace } from "./frame_trace.mjs";
import { startBackend } from "./harness.mjs";
import { pdfBytes } from "./library_fixtures.mjs";

const DOCUMENTS = Number(process.env.BENCH_DOCUMENTS ?? 500);
const PAGES = 20;
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const DEBOUNCE_MS = 250;
const WORDS = ["river", "mountain", "lantern", "harbour", "meadow", "quarry", "orchard", "glacier"];
// Last letters that change the hits: every page has "quiet", so "qu" holds
// them all and "qua" only the pages with "quarry" (each word above is the
// only one with the prefixes the other figure types).
const NARROWING = ["qua", "harbour qua", "mountain qua", "glacier qua"];
const TRACE = process.env.BENCH_TRACE === "1";
const PAINTED_MARK = "search-bench-painted";

const builds = [{ name: "this build", binary }];
if (process.env.STACKMERE_BASE_BINARY) builds.unshift({ name: "base build", binary: process.env.STACKMERE_BASE_BINARY });

async function fill(app) {
  const dir = mkdtempSync(join(tmpdir(), "stackmere-search-bench-"));
  try {
    for (let start = 0; start < DOCUMENTS; start += 50) {
      const paths = [];
      for (let i = start; i < Math.min(DOCUMENTS, start + 50); i++) {
        const path = join(dir, `Search book ${i}.pdf`);
        writeFileSync(path, pdfBytes({ text: `search bench book ${i}` }));
        paths.push(path);
      }
      for (const [offset, { document }] of (await app.invoke("import_documents", { paths })).entries()) {
        const i = start + offset;
        const pages = Array.from({ length: PAGES }, (_, p) => ({
          page: p + 1,
          text: `Book ${i} page ${p + 1}: the ${WORDS[(i + p) % WORDS.length]} by the ${WORDS[(i * 3 + p) % WORDS.length]} was quiet that day.`,
          heading: null,
          chapterStart: false,
        }));
        await app.invoke("index_document_content", { documentId: document.id, pages });
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The data folder of the library: BENCH_LIBRARY's (filled when empty) or
 * a fresh one filled here; `dispose` removes a fresh one. */
async function libraryFolder() {
  const kept = process.env.BENCH_LIBRARY;
  const dir = kept ?? mkdtempSync(join(tmpdir(), "stackmere-search-library-"));
  mkdirSync(dir, { recursive: true });
  const app = await startBackend(binary, { dataHome: dir });
  try {
    const held = (await app.invoke("list_documents")).length;
    if (held === 0) await fill(app);
    else if (held !== DOCUMENTS) throw new Error(`${dir} holds ${held} documents, not ${DOCUMENTS}`);
  } finally {
    await app.stop();
  }
  return { dir, dispose: () => kept || rmSync(dir, { recursive: true, force: true }) };
}

/** Each build's backend on a copy of the library of its own, for `run`. */
async function withBuilds(run) {
  const library = await libraryFolder();
  const copies = [];
  try {
    for (const build of builds) {
      const copy = mkdtempSync(join(tmpdir(), "stackmere-search-copy-"));
      copies.push(copy);
      cpSync(library.dir, copy, { recursive: true });
      build.app = await startBackend(build.binary, { dataHome: copy });
    }
    return await run();
  } finally {
    for (const build of builds) await build.app?.stop();
    for (const copy of copies) rmSync(copy, { recursive: true, force: true });
    library.dispose();
  }
}

// The same test runs inside the page below (the page's policy refuses
// evaluated source, so it is written out there once more).
const shown = () => /In documents \(\d+/.test(document.querySelector('[role="tab"]')?.textContent ?? "") && !!document.querySelector('[data-testid="content-results"]');

/** Times the last keystroke of `query`; with `tracing` ({start, stop}),
 * the keystroke is traced. */
async function keystrokeToResults(page, query, tracing = null) {
  const input = page.getByPlaceholder("Search everything — excerpts, notes, and book text…");
  // The query less its last letter first, with its own results settled, so
  // what is timed is the last keystroke alone.
  await input.fill(query.slice(0, -1));
  await page.waitForFunction(shown);
  await page.waitForTimeout(2 * DEBOUNCE_MS);
  await page.evaluate((query) => {
    const isShown = () =>
      /In documents \(\d+/.test(document.querySelector('[role="tab"]')?.textContent ?? "") && !!document.querySelector('[data-testid="content-results"]');
    let started = 0;
    // From the key press itself (the event's time), not from when this
    // listener runs: the browser's routing of the key to the page, and any
    // work before it, are part of the user's wait.
    document.addEventListener("keydown", (event) => (window.__started = started = event.timeStamp || performance.now()), {
      once: true,
      capture: true,
    });
    /** Resolves with two times once the list is seen: `painted`, when the
     * first frame with it has been drawn (a task posted from that frame's
     * animation callback runs after its style, layout and paint), and
     * `after`, the frame after it (two animation frames, as the library
     * benchmark counts it). The second also counts the wait for the next
     * frame, which nobody sees: the results were on screen one frame
     * earlier. */
    const frameAfter = (resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        let painted = 0;
        channel.port1.onmessage = () => {
          painted = performance.now() - started;
          performance.mark("search-bench-painted");
        };
        channel.port2.postMessage(null);
        requestAnimationFrame(() => resolve({ painted, after: performance.now() - started }));
      });
    // The list that counts is the query's answer: it replaces the list of
    // the query before, or the list stays and tells which query it shows
    // (`data-query`) as the answer's hits take the place of the old ones.
    // It is seen as the page puts it in the document (as the library
    // benchmark sees its count change).
    const before = document.querySelector('[data-testid="content-results"]');
    const isNew = () => {
      const list = document.querySelector('[data-testid="content-results"]');
      return isShown() && (list !== before || list?.getAttribute("data-query") === query);
    };
    window.__results = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (started > 0 && isNew()) {
          observer.disconnect();
          frameAfter(resolve);
        }
      });
      observer.observe(document.body, { attributeFilter: ["data-query"], characterData: true, childList: true, subtree: true });
    });
    // The same seen by looking once a frame, as this benchmark did first:
    // up to a frame later.
    window.__polled = new Promise((resolve) => {
      const check = () => {
        if (started > 0 && isNew()) frameAfter(resolve);
        else requestAnimationFrame(check);
      };
      check();
    });
  }, query);
  await tracing?.start();
  await page.keyboard.press(query.slice(-1));
  const [seen, polled] = await page.evaluate(() => Promise.all([window.__results, window.__polled]));
  await tracing?.stop();
  // Where the time went: the content search's request as the browser timed
  // it (sent, and its answer's last byte in), from the keystroke.
  const request = await page.evaluate(() => {
    const entry = performance.getEntriesByType("resource").findLast((r) => r.name.includes("/ipc/search_document_content"));
    return { sent: entry.startTime - window.__started, answered: entry.responseEnd - window.__started };
  });
  return {
    painted: seen.painted - DEBOUNCE_MS,
    seen: seen.after - DEBOUNCE_MS,
    polled: polled.after - DEBOUNCE_MS,
    sent: request.sent - DEBOUNCE_MS,
    answered: request.answered - DEBOUNCE_MS,
  };
}

/** The command called from the page, timed to its answer's last byte in,
 * or with `framed` to the next frame painted after it (a task posted from
 * that frame's animation callback, as the results' frame is timed). While
 * a framed call runs, the page asks for a frame at every frame, as the
 * keystroke's measurement does with its looking once a frame: a page that
 * asks for none has its first frame come later. */
async function commandAlone(page, app, query, framed) {
  return page.evaluate(
    async ([url, token, q, framed]) => {
      let ticking = framed;
      const tick = () => ticking && requestAnimationFrame(tick);
      tick();
      const started = performance.now();
      const response = await fetch(new URL("/ipc/search_document_content", url), {
        method: "POST",
        headers: { "X-Stackmere-Token": token, "Content-Type": "application/json" },
        body: JSON.stringify({ query: q, limit: 51 }),
      });
      await response.json();
      if (!framed) return performance.now() - started;
      return new Promise((resolve) =>
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            ticking = false;
            resolve(performance.now() - started);
          };
          channel.port2.postMessage(null);
        }),
      );
    },
    [app.url, app.token, query, framed],
  );
}

/** One round of `query` on a fresh page of `build`: both baselines (which
 * goes first alternates by round, the second runs on a warmer cache) and
 * the keystroke; with `trace`, the keystroke is traced (its tasks printed
 * in the first round) and `cpu` is the page's processor time from the
 * answer to the frame painted. */
async function oneRound(chromium, build, query, round, trace) {
  return withPage(chromium, async (page) => {
    await page.goto(build.app.pageUrl("/search"));
    await page.getByTestId("index-bar").waitFor();
    const baselines = {};
    for (const framed of round % 2 === 0 ? [false, true] : [true, false]) {
      baselines[framed ? "framed" : "alone"] = await commandAlone(page, build.app, query, framed);
    }
    let tracing = null;
    let buffer = null;
    if (trace) {
      tracing = {
        start: () => chromium.browser.startTracing(page, { categories: FRAME_TRACE_CATEGORIES }),
        stop: async () => (buffer = await chromium.browser.stopTracing()),
      };
    }
    const times = await keystrokeToResults(page, query, tracing);
    let traced = null;
    if (buffer) {
      const title = `${build.name}, "${query}"`;
      traced = summarizeTrace(buffer, { request: "/ipc/search_document_content", until: PAINTED_MARK, title, quiet: round > 0 });
      if (process.env.BENCH_TRACE_OUT) writeFileSync(join(process.env.BENCH_TRACE_OUT, `${title.replace(/[^a-z]+/gi, "-")}-${round}.json`), buffer);
    }
    return { ...times, ...baselines, traced };
  });
}

const range = (values) => `[${ms(Math.min(...values))}–${ms(Math.max(...values))}]`;

function printBuild(build) {
  const s = build.samples;
  const prefix = builds.length > 1 ? `${build.name}: ` : "";
  const same = s.same;
  const changed = s.changed;
  const of = (list, key) => list.map((r) => r[key]);
  report(`${prefix}search screen, keystroke to results past the debounce (${DOCUMENTS} documents)`, median(of(same, "seen")), median(of(same, "alone")), "for search_document_content alone");
  report(`${prefix}the same, to the first frame painted with the list`, median(of(same, "painted")), median(of(same, "alone")), "for search_document_content alone");
  report(`${prefix}the same, the list looked for once a frame`, median(of(same, "polled")), median(of(same, "alone")), "for search_document_content alone");
  report(`${prefix}a last letter that changes the hits, to the first frame painted`, median(of(changed, "painted")), median(of(changed, "alone")), "for search_document_content alone");
  report(`${prefix}the first frame painted with the list`, median(of(same, "painted")), median(of(same, "framed")), "for the command and then its frame painted");
  report(`${prefix}a last letter that changes the hits, to the first frame painted`, median(of(changed, "painted")), median(of(changed, "framed")), "for the command and then its frame painted");
  console.log(
    `${prefix}ranges of the rounds: painted ${range(of(same, "painted"))}, changed hits ${range(of(changed, "painted"))}; ` +
      `the command alone ${range(of(same, "alone"))}, with its frame ${range(of(same, "framed"))}`,
  );
  console.log(
    `${prefix}of which: the content search sent ${ms(median(of(same, "sent")))} past the debounce, answered ${ms(median(of(same, "answered")))}; ` +
      `from its answer to the frame painted, ${ms(median(same.map((r) => r.painted - r.answered)))} ${range(same.map((r) => r.painted - r.answered))}`,
  );
  if (TRACE) {
    const cpu = (list) => list.filter((r) => r.traced).map((r) => r.traced.cpu);
    const forced = (list) => list.reduce((n, r) => n + (r.traced?.forced ?? 0), 0);
    console.log(
      `${prefix}traced: the page's processor time from the answer to the frame painted, same hits ${ms(median(cpu(same)))} ${range(cpu(same))}, ` +
        `changed hits ${ms(median(cpu(changed)))} ${range(cpu(changed))}; forced style or layout passes in those tasks, all rounds: ${forced(same)}, ${forced(changed)}`,
    );
  }
  console.log(
    `${prefix}a last letter that changes the hits: answered ${ms(median(of(changed, "answered")))} past the debounce; ` +
      `from its answer to the frame painted, ${ms(median(changed.map((r) => r.painted - r.answered)))} ${range(changed.map((r) => r.painted - r.answered))}`,
  );
}

await withBrowser((chromium) =>
  withBuilds(async () => {
    for (const build of builds) build.samples = { same: [], changed: [] };
    for (let round = 0; round < ROUNDS; round++) {
      // The builds in turn, which goes first alternating, so that a busy
      // machine weighs on both alike.
      for (const build of round % 2 === 0 ? builds : [...builds].reverse()) {
        build.samples.same.push(await oneRound(chromium, build, WORDS[round % WORDS.length], round, TRACE));
        // The last letter above leaves the hits as they were; this one
        // changes them.
        build.samples.changed.push(await oneRound(chromium, build, NARROWING[round % NARROWING.length], round, TRACE));
      }
    }
    if (ROUNDS > 0) for (const build of builds) printBuild(build);
  }),
);
