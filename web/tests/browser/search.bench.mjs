// Benchmark of the search screen (prints numbers, asserts nothing): a
// library of 500 indexed documents; the time from the last keystroke of a
// query to the frame showing its results, less the 250 ms debounce, against
// the time of `search_document_content` alone for the same query, called
// from the page in the same run.
//
//   node tests/browser/search.bench.mjs   (BENCH_DOCUMENTS to change the size,
//   BENCH_ROUNDS the number of rounds, BENCH_LIBRARY a data folder that keeps
//   the library between runs: filled by the first, searched as it is by the
//   next, so that two builds run one after the other search the same one)
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { binary, median, ms, report, withBackend, withBrowser, withPage } from "./bench_support.mjs";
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

/** A backend on a fresh library, or on the kept one of BENCH_LIBRARY
 * (filled when it is empty). */
async function withLibrary(run) {
  const kept = process.env.BENCH_LIBRARY;
  if (!kept) return withBackend(fill, run);
  mkdirSync(kept, { recursive: true });
  const app = await startBackend(binary, { dataHome: kept });
  try {
    const held = (await app.invoke("list_documents")).length;
    if (held === 0) await fill(app);
    else if (held !== DOCUMENTS) throw new Error(`${kept} holds ${held} documents, not ${DOCUMENTS}`);
    return await run(app);
  } finally {
    await app.stop();
  }
}

// The same test runs inside the page below (the page's policy refuses
// evaluated source, so it is written out there once more).
const shown = () => /In documents \(\d+/.test(document.querySelector('[role="tab"]')?.textContent ?? "") && !!document.querySelector('[data-testid="content-results"]');

async function keystrokeToResults(page, query) {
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
        channel.port1.onmessage = () => (painted = performance.now() - started);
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
  await page.keyboard.press(query.slice(-1));
  const [seen, polled] = await page.evaluate(() => Promise.all([window.__results, window.__polled]));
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

async function commandAlone(page, app, query) {
  return page.evaluate(
    async ([url, token, q]) => {
      const started = performance.now();
      const response = await fetch(new URL("/ipc/search_document_content", url), {
        method: "POST",
        headers: { "X-Stackmere-Token": token, "Content-Type": "application/json" },
        body: JSON.stringify({ query: q, limit: 51 }),
      });
      await response.json();
      return performance.now() - started;
    },
    [app.url, app.token, query],
  );
}

await withBrowser((chromium) =>
  withLibrary(async (app) => {
    const painted = [];
    const screen = [];
    const polled = [];
    const alone = [];
    const sent = [];
    const answered = [];
    const narrowing = [];
    const narrowingAnswered = [];
    const narrowingAlone = [];
    for (let round = 0; round < ROUNDS; round++) {
      const query = WORDS[round % WORDS.length];
      await withPage(chromium, async (page) => {
        await page.goto(app.pageUrl("/search"));
        await page.getByTestId("index-bar").waitFor();
        alone.push(await commandAlone(page, app, query));
        const times = await keystrokeToResults(page, query);
        painted.push(times.painted);
        screen.push(times.seen);
        polled.push(times.polled);
        sent.push(times.sent);
        answered.push(times.answered);
      });
      // The last letter above leaves the hits as they were; this one
      // changes them.
      const narrower = NARROWING[round % NARROWING.length];
      await withPage(chromium, async (page) => {
        await page.goto(app.pageUrl("/search"));
        await page.getByTestId("index-bar").waitFor();
        narrowingAlone.push(await commandAlone(page, app, narrower));
        const times = await keystrokeToResults(page, narrower);
        narrowing.push(times.painted);
        narrowingAnswered.push(times.answered);
      });
    }
    report(`search screen, keystroke to results past the debounce (${DOCUMENTS} documents)`, median(screen), median(alone), "for search_document_content alone");
    report("the same, to the first frame painted with the list", median(painted), median(alone), "for search_document_content alone");
    report("the same, the list looked for once a frame", median(polled), median(alone), "for search_document_content alone");
    report("a last letter that changes the hits, to the first frame painted", median(narrowing), median(narrowingAlone), "for search_document_content alone");
    console.log(
      `of which: the content search sent ${ms(median(sent))} past the debounce, answered ${ms(median(answered))}; ` +
        `from its answer to the frame painted, ${ms(median(painted.map((p, i) => p - answered[i])))}`,
    );
    console.log(
      `a last letter that changes the hits: answered ${ms(median(narrowingAnswered))} past the debounce; ` +
        `from its answer to the frame painted, ${ms(median(narrowing.map((p, i) => p - narrowingAnswered[i])))}`,
    );
  }),
);
