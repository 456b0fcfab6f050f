// Benchmark of organising at size (not a test: it asserts nothing and only
// prints its numbers), in a fresh `stackmere --serve`:
//
// - typing a question in the assistant panel over a thread of 2,000
//   messages, against the same typing over a thread of 2: from the first
//   key to the frame after the last, and the longest task meanwhile;
// - a drag on a map whose cards carry 3,000 tags, against the same drag on
//   a map of as many cards without tags: the mean time between frames.
//
//   node tests/browser/organize.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { dragFrames, median, ms, report, withBackend, withBrowser, withPage } from "./bench_support.mjs";
import { startFakeModelEndpoint } from "./fake_model_endpoint.mjs";
import { openMap } from "./study_fixtures.mjs";
import { buildPdf, importInNotebook, pageLines } from "./reader_fixtures.mjs";

const MESSAGES = Number(process.env.BENCH_THREAD_MESSAGES ?? 2000);
const TAGS = Number(process.env.BENCH_TAGS ?? 3000);
const MAP_CARDS = 300;
const ROUNDS = 3;
const IN_FLIGHT = 8;
const TYPED = "What did the dams change?";

async function inFlight(count, make) {
  const out = new Array(count);
  let next = 0;
  await Promise.all(
    Array.from({ length: IN_FLIGHT }, async () => {
      while (next < count) {
        const i = next++;
        out[i] = await make(i);
      }
    }),
  );
  return out;
}

/** A thread of `messages` messages (questions and the fake model's answers)
 * about an indexed one-page book. */
async function threadOf(app, opened, messages) {
  const thread = await app.invoke("create_chat_thread", { notebookId: opened.notebook.id, documentId: opened.document.id });
  await inFlight(messages / 2, (i) =>
    app.invoke("llm_ask", { question: { requestId: `bench-${thread.id}-${i}`, threadId: thread.id, question: "What floods? " + i } }),
  );
  return thread;
}

/** Milliseconds from the first typed key to the frame after the last, and the
 * longest task meanwhile, in the Ask tab, where the book's only thread opens. */
async function typingTime(page, app, opened) {
  await page.addInitScript(() => {
    window.__long = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__long.push(entry.duration);
    }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=split`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.getByRole("tab", { name: "Ask" }).click();
  await page.getByTestId("assistant-message").first().waitFor({ timeout: 120_000 });
  const field = page.getByRole("textbox", { name: "Question" });
  await field.focus();
  await page.waitForTimeout(500);
  const started = await page.evaluate(() => {
    window.__long = [];
    return performance.now();
  });
  for (const key of TYPED) await page.keyboard.type(key);
  const { ended, longest } = await page.evaluate(
    () =>
      new Promise((resolve) =>
        requestAnimationFrame(() =>
          requestAnimationFrame(() => resolve({ ended: performance.now(), longest: Math.max(0, ...window.__long) })),
        ),
      ),
  );
  return { time: ended - started, longest };
}

/** Typing over a thread of `messages` messages, in a backend of its own so
 * the thread is the one the panel opens; one result per round. */
async function typingRounds(chromium, endpoint, messages) {
  return withBackend(
    async () => {},
    async (app) => {
      await app.invoke("save_llm_settings", {
        patch: { enabled: true, preset: "ollama", baseUrl: endpoint.baseUrl, chatModel: "fake-chat", embeddingModel: "", strict: true, temperature: 0.2 },
      });
      const book = buildPdf({ pages: [{ lines: ["Floods come every spring.", ...pageLines("floods", 1, 6)] }] });
      const opened = await importInNotebook(app, "Floods.pdf", book);
      await app.invoke("index_document_content", { documentId: opened.document.id, pages: [{ page: 1, text: "Floods come every spring. The dams changed the river." }] });
      await threadOf(app, opened, messages);
      const rounds = [];
      for (let round = 0; round < ROUNDS; round++) rounds.push(await withPage(chromium, (page) => typingTime(page, app, opened)));
      return rounds;
    },
  );
}

async function assistantRound(chromium) {
  const endpoint = await startFakeModelEndpoint();
  try {
    const base = await typingRounds(chromium, endpoint, 2);
    const big = await typingRounds(chromium, endpoint, MESSAGES);
    const typed = `typing ${TYPED.length} keys`;
    report(`${typed}, thread of ${MESSAGES} messages vs 2`, median(big.map((r) => r.time)), median(base.map((r) => r.time)), "at 2");
    console.log(
      `longest task while ${typed}: ${ms(median(big.map((r) => r.longest)))} at ${MESSAGES} messages, ${ms(median(base.map((r) => r.longest)))} at 2`,
    );
  } finally {
    await endpoint.stop();
  }
}

/** A notebook of `count` cards carrying `tags` distinct tags between them. */
async function taggedNotebook(app, count, tags) {
  const notebook = await app.invoke("create_notebook", { title: `Tags ${tags} ${Date.now()}` });
  const cards = await inFlight(count, (i) => app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Card " + i, color: "blue" }));
  await inFlight(tags, (i) => app.invoke("tag_card", { cardId: cards[i % count].id, name: "tag-" + i }));
  return notebook;
}

async function dragRound(chromium) {
  await withBackend(
    async () => {},
    async (app) => {
      const plain = await taggedNotebook(app, MAP_CARDS, 0);
      const tagged = await taggedNotebook(app, MAP_CARDS, TAGS);
      const base = [];
      const big = [];
      for (let round = 0; round < ROUNDS; round++) {
        base.push(
          await withPage(chromium, async (page) => {
            await openMap(page, app, plain.id);
            return dragFrames(page);
          }),
        );
        big.push(
          await withPage(chromium, async (page) => {
            await openMap(page, app, tagged.id);
            return dragFrames(page);
          }),
        );
      }
      report(`frame during a drag, ${MAP_CARDS} cards with ${TAGS} tags vs none`, median(big), median(base), "without tags");
    },
  );
}

await withBrowser(async (chromium) => {
  await assistantRound(chromium);
  await dragRound(chromium);
});
