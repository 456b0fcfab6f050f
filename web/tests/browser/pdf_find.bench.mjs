// Benchmark of Find in the PDF reader on a real book, two builds side by
// side (not a test: it asserts nothing and only prints its figures). R's
// reference manual is imported into a backend of each build and indexed by
// opening it once, so that every later opening extracts nothing by itself,
// as after a restart. Then, in rounds that take the two builds in turn (the
// other build first in even rounds), each in a fresh browser context:
//   - the book is opened, and once page 1 is drawn and SETTLE_MS have
//     passed, Find is opened and a word typed: the time from the typing to
//     the first match listed, and to the whole list (the search's end);
//   - a second word in the same opening: the time to its whole list;
//   - the reader left for the library and opened again inside the page
//     (the reader is mounted afresh): the first word again, to its first
//     match and its whole list.
// Each time is measured in the page, from the field's input event to the
// mutation that listed the first result or took the spinner away. The
// figures are medians with ranges; the ratio is this build's median over
// the other build's, in the same run. Beside them the renderer's memory
// (resident set of Chromium's renderer processes) with the book open, its
// peak during the first search and LATER_MS after the three, against the
// open figure of the same round, and after a forced collection of every
// heap then (what the page keeps, as against the heaps' room to grow).
//
//   STACKMERE_BASE_BINARY=/path/to/other/stackmere node tests/browser/pdf_find.bench.mjs
//   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite; ROUNDS, default 5;
//   WORD, default "deprecated": 74 times on 42 pages from page 3 to 2,413;
//   SECOND_WORD, default "quantile": 170 times on 78 pages)
import { readFileSync } from "node:fs";
import { baseBinaryOrSkip, binary, median, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { rReferenceManual } from "./real_books.mjs";
import { rendererMb, threadHeaps } from "./renderer_memory.mjs";
import { importInNotebook } from "./reader_fixtures.mjs";

const ROUNDS = Number(process.env.ROUNDS ?? 5);
const WORD = process.env.WORD ?? "deprecated";
const SECOND_WORD = process.env.SECOND_WORD ?? "quantile";
const VIEWPORT = { width: 1440, height: 900 };
const FIRST_PAGE = '[data-page-number="1"] .textLayer span';
/** Between page 1 drawn and the key press: a reader looks at the page first. */
const SETTLE_MS = 1_000;
const SEARCH_BOUND_MS = 300_000;
/** From the last search to the memory read after the searches. */
const LATER_MS = 15_000;

const book = rReferenceManual();
if (!book) process.exit(0);
const base = baseBinaryOrSkip();

const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));
const range = (values, digits = 0) =>
  `median ${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

/** Watches the find panel of `page` from the next input in its field:
 * `window.__find` gets the times of the first result listed and of the
 * search's end, from the input. The end is the first look without the
 * spinner once it showed or once the count above the list changed: a search
 * that runs in one task from start to end never shows its spinner. */
async function watchFind(page) {
  await page.evaluate(() => {
    const state = { typed: null, first: null, done: null, spinner: false, count: null, countAtTyping: null };
    window.__find = state;
    const field = () => document.querySelector('input[aria-label="Find in document…"]');
    const countNow = () => document.querySelector('aside[aria-label="Reader sidebar"] [role="status"]')?.textContent ?? null;
    const look = () => {
      if (state.typed === null) return;
      const now = performance.now();
      const sidebar = document.querySelector('aside[aria-label="Reader sidebar"]');
      if (state.first === null && sidebar?.querySelector("li button mark")) state.first = now - state.typed;
      const spinning = document.querySelector('[aria-label="Searching"]') !== null;
      const count = countNow();
      if (spinning) state.spinner = true;
      else if ((state.spinner || count !== state.countAtTyping) && state.done === null) {
        state.done = now - state.typed;
        state.count = count;
      }
    };
    document.addEventListener(
      "input",
      (event) => {
        if (event.target !== field()) return;
        state.typed = performance.now();
        state.countAtTyping = countNow();
      },
      true,
    );
    new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  });
}

/** Types `word` into the open find field and answers its times, and the
 * renderer's highest memory while it searched. */
async function find(browser, page, word) {
  await watchFind(page);
  await page.getByRole("textbox", { name: "Find in document…" }).fill(word);
  let peak = await rendererMb(browser);
  for (const started = Date.now(); !(await page.evaluate(() => window.__find.done !== null)); ) {
    if (Date.now() - started > SEARCH_BOUND_MS) throw new Error(`the search for "${word}" did not end`);
    peak = Math.max(peak, await rendererMb(browser));
    await sleep(100);
  }
  return { ...(await page.evaluate(() => window.__find)), peak };
}

async function openReader(page, url) {
  await page.goto(url, { waitUntil: "commit" });
  await page.locator(FIRST_PAGE).first().waitFor({ state: "attached", timeout: 180_000 });
  await sleep(SETTLE_MS);
}

/** One round of one build: the figures of the three searches. */
async function round(browser, build) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    page.on("pageerror", (error) => console.log("page error:", error.message));
    const heaps = await threadHeaps(page);
    await openReader(page, build.url);
    const open = await rendererMb(browser);
    await page.keyboard.press("Control+f");
    const first = await find(browser, page, WORD);
    const second = await find(browser, page, SECOND_WORD);
    // Out to the library and back inside the page: the reader is mounted again.
    await page.locator('a[href="/library"]').first().click();
    await page.waitForURL(/\/library/);
    await page.getByTestId("pdf-reader").waitFor({ state: "detached", timeout: 60_000 });
    await page.goBack();
    await page.locator(FIRST_PAGE).first().waitFor({ state: "attached", timeout: 180_000 });
    await sleep(SETTLE_MS);
    await page.keyboard.press("Control+f");
    const reopened = await find(browser, page, WORD);
    // The closed reader's PDF.js worker gives its memory back only some
    // seconds after it ended.
    await sleep(LATER_MS);
    const memory = await rendererMb(browser);
    const heapsLater = await heaps.read();
    await heaps.collect();
    await sleep(1_000);
    const collected = await rendererMb(browser);
    return { first, second, reopened, open, memory, collected, heapsLater, heapsCollected: await heaps.read() };
  } finally {
    await context.close();
  }
}

const builds = [
  { name: "other build", binary: base },
  { name: "this build", binary },
];
const figures = [
  ["first word, to the first match", (r) => r.first.first],
  ["first word, to the whole list", (r) => r.first.done],
  ["second word in the same opening, to the whole list", (r) => r.second.done],
  ["first word after reopening in the page, to the first match", (r) => r.reopened.first],
  ["first word after reopening in the page, to the whole list", (r) => r.reopened.done],
];
try {
  for (const build of builds) {
    build.app = await startBackend(build.binary);
    const { notebook, document } = await importInNotebook(build.app, "refman.pdf", readFileSync(book));
    build.url = build.app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=reader`);
    build.documentId = document.id;
    build.rounds = [];
  }
  await withBrowser(async ({ browser }) => {
    // Indexed once by its reader, as at a first opening.
    for (const build of builds) {
      const context = await browser.newContext({ viewport: VIEWPORT });
      const page = await context.newPage();
      await openReader(page, build.url);
      const started = Date.now();
      while (!(await build.app.invoke("is_document_indexed", { documentId: build.documentId }))) {
        if (Date.now() - started > 900_000) throw new Error("the book was not indexed within 15 minutes");
        await sleep(250);
      }
      await context.close();
    }
    for (let r = 0; r < ROUNDS; r++) {
      for (const build of r % 2 === 0 ? builds : [...builds].reverse()) build.rounds.push(await round(browser, build));
    }
  });
  const [other, self] = builds;
  console.log(`words: "${WORD}" (${self.rounds[0].first.count}), "${SECOND_WORD}" (${self.rounds[0].second.count}); ${ROUNDS} rounds`);
  for (const [label, pick] of figures) {
    const mine = self.rounds.map(pick);
    const theirs = other.rounds.map(pick);
    const shown = (values) => (values.some((v) => v === null) ? "never listed" : `${range(values)} ms`);
    const ratio = mine.some((v) => v === null) || theirs.some((v) => v === null) ? "" : ` (${(median(mine) / median(theirs)).toFixed(3)}×)`;
    console.log(`${label}: this build ${shown(mine)}, other build ${shown(theirs)}${ratio}`);
  }
  for (const build of builds) {
    const rounds = build.rounds;
    console.log(
      `renderer memory, ${build.name}: book open ${range(rounds.map((r) => r.open))} MB; ` +
        `peak during the first search ${range(rounds.map((r) => r.first.peak / r.open), 2)}× the open figure; ` +
        `${LATER_MS / 1000} s after the searches ${range(rounds.map((r) => r.memory / r.open), 2)}×; ` +
        `then after a forced collection of every heap ${range(rounds.map((r) => r.collected / r.open), 2)}×`,
    );
    console.log(`  script heaps (used/size) ${LATER_MS / 1000} s after, last round: ${rounds.at(-1).heapsLater}; collected: ${rounds.at(-1).heapsCollected}`);
  }
} finally {
  for (const build of builds) await build.app?.stop();
}
