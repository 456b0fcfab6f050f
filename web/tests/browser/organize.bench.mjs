// Benchmark of organising at size (not a test: it asserts nothing and only
// prints its numbers), in a fresh `stackmere --serve`:
//
// - typing a question in the assistant panel over a thread of 2,000
//   messages, against the same typing over a thread of 2: from the first
//   key to the frame after the last, and the longest task meanwhile;
// - a drag on a map whose cards carry 3,000 tags, against the same drag on
//   a map of as many cards without tags: the mean time between frames;
// - the longest main-thread task while a long list opens, against the same
//   list when it is short, in the same run: the Ask tab on that thread of
//   2,000 messages (against 2), the assistant's thread list of 1,000
//   threads (against 2), the map's saved-views menu of 300 views (against
//   2) and the library's notebooks tab of 1,000 notebooks (against 2).
//
//   node tests/browser/organize.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
//   BENCH_ONLY=lists (or typing, drag, notebooks) runs one part alone.
import { dragFrames, median, ms, report, watchLongestTask, withBackend, withBrowser, withPage } from "./bench_support.mjs";
import { startFakeModelEndpoint } from "./fake_model_endpoint.mjs";
import { openMap } from "./study_fixtures.mjs";
import { buildPdf, importInNotebook, pageLines } from "./reader_fixtures.mjs";

const MESSAGES = Number(process.env.BENCH_THREAD_MESSAGES ?? 2000);
const TAGS = Number(process.env.BENCH_TAGS ?? 3000);
const THREADS = Number(process.env.BENCH_THREADS ?? 1000);
const VIEWS = Number(process.env.BENCH_VIEWS ?? 300);
const NOTEBOOKS = Number(process.env.BENCH_NOTEBOOKS ?? 1000);
const ONLY = process.env.BENCH_ONLY ?? "";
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
  await page.waitForTimeout(1000);
  await page.evaluate(() => (window.__long = []));
  await page.getByRole("tab", { name: "Ask" }).click();
  await page.getByTestId("assistant-message").first().waitFor({ timeout: 120_000 });
  await page.waitForTimeout(500);
  const opening = await page.evaluate(() => Math.max(0, ...window.__long));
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
  return { time: ended - started, longest, opening };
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
    report(`longest task opening the Ask tab, thread of ${MESSAGES} messages vs 2`, median(big.map((r) => r.opening)), median(base.map((r) => r.opening)), "at 2");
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

/** The longest main-thread task from `act` until `shown` is in the page
 * and half a second more has passed. The page must watch its tasks
 * (`watchLongestTask`). */
async function longestWhile(page, act, shown) {
  await page.waitForTimeout(1000);
  await page.evaluate(() => (window.__longest = 0));
  await act();
  await shown.waitFor({ state: "attached", timeout: 120_000 });
  await page.waitForTimeout(500);
  return page.evaluate(() => window.__longest);
}

/** Rounds of `measure` over the long fixture and the short one in turn;
 * prints the medians' ratio. */
async function longAgainstShort(chromium, label, long, short, measure) {
  const big = [];
  const base = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (const [fixture, out] of [
      [long, big],
      [short, base],
    ]) {
      out.push(
        await withPage(chromium, async (page) => {
          await watchLongestTask(page);
          return measure(page, fixture);
        }),
      );
    }
  }
  report(`longest task ${label}`, median(big), median(base), "short");
}

/** A book of its own in its own notebook with `count` conversations. */
async function bookWithThreads(app, name, count) {
  const book = buildPdf({ pages: [{ lines: [name + " floods every spring.", ...pageLines(name, 1, 6)] }] });
  const opened = await importInNotebook(app, name + ".pdf", book);
  await inFlight(count, () => app.invoke("create_chat_thread", { notebookId: opened.notebook.id, documentId: opened.document.id }));
  return opened;
}

/** A notebook of one card and `count` saved views. */
async function notebookWithViews(app, count) {
  const notebook = await app.invoke("create_notebook", { title: `Views ${count}` });
  await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Card", color: "blue" });
  await inFlight(count, (i) =>
    app.invoke("create_canvas_view", {
      notebookId: notebook.id,
      input: { name: "View " + i, focusedCardId: null, viewportX: i, viewportY: 0, viewportZoom: 1, density: "standard", outlineOpen: false },
    }),
  );
  return notebook;
}

async function listsRound(chromium, endpoint) {
  await withBackend(
    async () => {},
    async (app) => {
      await app.invoke("save_llm_settings", {
        patch: { enabled: true, preset: "ollama", baseUrl: endpoint.baseUrl, chatModel: "fake-chat", embeddingModel: "", strict: true, temperature: 0.2 },
      });
      const many = await bookWithThreads(app, "Many", THREADS);
      const few = await bookWithThreads(app, "Few", 2);
      await longAgainstShort(chromium, `opening the thread list, ${THREADS} threads vs 2`, many, few, async (page, opened) => {
        await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=split`));
        await page.getByRole("tab", { name: "Ask" }).click();
        await page.getByTestId("assistant-panel").waitFor();
        const picker = page.getByTitle("Past conversations");
        await picker.waitFor();
        return longestWhile(page, () => picker.click(), page.getByRole("button", { name: /^Delete “/ }).first());
      });
      const viewsMany = await notebookWithViews(app, VIEWS);
      const viewsFew = await notebookWithViews(app, 2);
      await longAgainstShort(chromium, `opening the saved-views menu, ${VIEWS} views vs 2`, viewsMany, viewsFew, async (page, notebook) => {
        await openMap(page, app, notebook.id);
        return longestWhile(
          page,
          () => page.getByRole("button", { name: "Canvas views" }).click(),
          page.getByRole("menuitem", { name: "Save current view" }),
        );
      });
    },
  );
}

/** The library's notebooks tab of `NOTEBOOKS` notebooks against 2: the
 * longest task while it opens, and the time from the press on the tab to
 * the frame that shows its first screenful (the press's event timing). */
async function notebooksRound(chromium) {
  const libraryOf = (count) =>
    withBackend(
      (app) => inFlight(count, (i) => app.invoke("create_notebook", { title: "Notebook " + i })),
      async (app) => {
        const rounds = { longest: [], painted: [] };
        for (let round = 0; round < ROUNDS; round++) {
          await withPage(chromium, async (page) => {
            await watchLongestTask(page);
            await page.addInitScript(() => {
              window.__press = 0;
              new PerformanceObserver((list) => {
                for (const entry of list.getEntries()) if (entry.name === "mousedown") window.__press = Math.max(window.__press, entry.duration);
              }).observe({ type: "event", durationThreshold: 16, buffered: true });
            });
            await page.goto(app.pageUrl("/library"));
            const tab = page.getByRole("tab", { name: "Notebooks" });
            await tab.waitFor();
            rounds.longest.push(await longestWhile(page, () => tab.click(), page.getByTestId("notebook-card").first()));
            rounds.painted.push(await page.evaluate(() => window.__press));
          });
        }
        return rounds;
      },
    );
  const big = await libraryOf(NOTEBOOKS);
  const base = await libraryOf(2);
  report(`longest task opening the notebooks tab, ${NOTEBOOKS} notebooks vs 2`, median(big.longest), median(base.longest), "short");
  report(`press to first screenful painted, ${NOTEBOOKS} notebooks vs 2`, median(big.painted), median(base.painted), "short");
}

await withBrowser(async (chromium) => {
  if (ONLY === "" || ONLY === "typing") await assistantRound(chromium);
  if (ONLY === "" || ONLY === "drag") await dragRound(chromium);
  if (ONLY === "" || ONLY === "lists") {
    const endpoint = await startFakeModelEndpoint();
    try {
      await listsRound(chromium, endpoint);
    } finally {
      await endpoint.stop();
    }
  }
  if (ONLY === "" || ONLY === "lists" || ONLY === "notebooks") await notebooksRound(chromium);
});
