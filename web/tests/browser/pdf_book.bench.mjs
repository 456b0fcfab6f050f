// Benchmark of the PDF reader on a real book (not a test: it asserts
// nothing and only prints its figures), R's reference manual from Debian's
// r-doc-pdf (about 2,400 pages with an outline), in a fresh
// `stackmere --serve`, each figure against a baseline of the same run:
//   - first page drawn (canvas and text layer), against a bare page that
//     loads the same pdfjs-dist and draws page 1 at the same width;
//   - from opening the book until `is_document_indexed` is true: the longest
//     main-thread task, and the time against the bare extraction loop;
//   - the renderer's memory (resident set of Chromium's renderer processes;
//     PDF.js's worker runs inside it) with the book open, against a 10-page
//     book, and during and after indexing (3 s and 15 s after) against the
//     open figure.
// Beside the memory figures it prints each thread's script heap (used /
// size: the page's and every worker's), and last, once the figure 15 s
// after indexing is read, the memory after a forced collection of every
// heap: what indexing kept, as against the heaps' room to grow.
// Skips with a message when the book cannot be fetched.
//
//   node tests/browser/pdf_book.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { readFileSync } from "node:fs";
import { startBarePdfjs } from "./bare_pdfjs.mjs";
import { binary, median, ms, report, watchFirstAppearance, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { rReferenceManual } from "./real_books.mjs";
import { rendererMb, threadHeaps } from "./renderer_memory.mjs";
import { buildPdf, importInNotebook, pageLines } from "./reader_fixtures.mjs";

const ROUNDS = 3;
const VIEWPORT = { width: 1440, height: 900 };
const FIRST_PAGE = '[data-page-number="1"] .textLayer span';
const SETTLE_MS = 3_000;
/** A second look at the memory after indexing: the engine gives back the
 * heaps' garbage (and a finished worker's memory) only after some seconds
 * of quiet. */
const LATER_MS = 15_000;

const book = rReferenceManual();
if (!book) process.exit(0);

const readerPath = ({ notebook, document }) => `/notebook/${notebook.id}?doc=${document.id}&view=reader`;

async function newPage(browser) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  return { page, close: () => context.close() };
}

/** Milliseconds from the start of navigation to `selector` in the
 * document, measured in the page (see `watchFirstAppearance`). */
async function timeTo(page, url, selector) {
  await watchFirstAppearance(page, selector);
  await page.goto(url, { waitUntil: "commit" });
  await page.locator(selector).first().waitFor({ state: "attached", timeout: 180_000 });
  await page.waitForFunction(() => window.__firstAt !== null);
  return await page.evaluate(() => window.__firstAt);
}

const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));
const mb = (value) => `${value.toFixed(0)} MB`;

/** Opens the not yet indexed book and follows it until it is indexed. */
async function indexRun(browser, app, opened) {
  const { page, close } = await newPage(browser);
  try {
    const heaps = await threadHeaps(page);
    await page.addInitScript(() => {
      window.__longest = 0;
      window.__longestAfterFirst = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          window.__longest = Math.max(window.__longest, entry.duration);
          if (window.__firstDrawn) window.__longestAfterFirst = Math.max(window.__longestAfterFirst, entry.duration);
        }
      }).observe({ type: "longtask", buffered: true });
    });
    const started = Date.now();
    await page.goto(app.pageUrl(readerPath(opened)), { waitUntil: "commit" });
    await page.locator(FIRST_PAGE).first().waitFor({ state: "attached", timeout: 180_000 });
    await page.evaluate(() => (window.__firstDrawn = true));
    let peak = 0;
    let heapsAtPeak = "";
    while (!(await app.invoke("is_document_indexed", { documentId: opened.document.id }))) {
      if (Date.now() - started > 900_000) throw new Error("the book was not indexed within 15 minutes");
      const now = await rendererMb(browser);
      if (now > peak) {
        peak = now;
        heapsAtPeak = await heaps.read();
      }
      await sleep(100);
    }
    const seconds = Date.now() - started;
    const [longest, longestAfterFirst] = await page.evaluate(() => [window.__longest, window.__longestAfterFirst]);
    await sleep(SETTLE_MS);
    const after = await rendererMb(browser);
    const heapsAfter = await heaps.read();
    await sleep(LATER_MS - SETTLE_MS);
    const later = await rendererMb(browser);
    const heapsLater = await heaps.read();
    await heaps.collect();
    await sleep(1_000);
    const collected = await rendererMb(browser);
    const heapsCollected = await heaps.read();
    return {
      seconds,
      longest,
      longestAfterFirst,
      peak,
      after,
      later,
      collected,
      heaps: { peak: heapsAtPeak, after: heapsAfter, later: heapsLater, collected: heapsCollected },
    };
  } finally {
    await close();
  }
}

/** The renderer's memory with `opened` shown and settled, and its threads' heaps. */
async function openMemory(browser, app, opened) {
  const { page, close } = await newPage(browser);
  try {
    const heaps = await threadHeaps(page);
    await timeTo(page, app.pageUrl(readerPath(opened)), FIRST_PAGE);
    await sleep(SETTLE_MS);
    return { mb: await rendererMb(browser), heaps: await heaps.read() };
  } finally {
    await close();
  }
}

const app = await startBackend(binary);
const bare = await startBarePdfjs(book);
try {
  await withBrowser(async ({ browser }) => {
    const real = await importInNotebook(app, "refman.pdf", readFileSync(book));
    const small = await importInNotebook(
      app,
      "ten.pdf",
      buildPdf({ pages: Array.from({ length: 10 }, (_, i) => ({ lines: pageLines("ten", i + 1, 30) })) }),
    );
    console.log(`real book: ${book} (${real.document.pageCount ?? "?"} pages)`);

    const indexing = await indexRun(browser, app, real);
    const { page: barePage, close: closeBare } = await newPage(browser);
    await barePage.goto(`${bare.url}/extract.html`, { waitUntil: "commit" });
    const extracted = await barePage.waitForFunction(() => window.__extracted, null, { timeout: 900_000, polling: 250 });
    const loop = await extracted.jsonValue();
    await closeBare();
    report("open to indexed, real book", indexing.seconds, loop.ms, `bare extraction loop of ${loop.pages} pages`);
    console.log(
      `longest main-thread task from opening to indexed: ${ms(indexing.longest)}, ` +
        `from the first page drawn to indexed: ${ms(indexing.longestAfterFirst)} (aim ≤ 100 ms)`,
    );

    // The page's width in the reader, for the bare page to draw at.
    const { page: probe, close: closeProbe } = await newPage(browser);
    await timeTo(probe, app.pageUrl(readerPath(real)), FIRST_PAGE);
    const width = await probe.locator('[data-page-number="1"]').evaluate((el) => el.offsetWidth);
    await closeProbe();

    const reader = [];
    const baseline = [];
    for (let round = 0; round < ROUNDS; round++) {
      for (const [times, url] of [
        [baseline, `${bare.url}/first-page.html?width=${width}`],
        [reader, app.pageUrl(readerPath(real))],
      ]) {
        const { page, close } = await newPage(browser);
        times.push(await timeTo(page, url, url.startsWith(bare.url) ? ".textLayer span" : FIRST_PAGE));
        await close();
      }
    }
    report(`first page drawn, real book at ${width} px`, median(reader), median(baseline), "bare pdfjs page");

    const tenOpen = (await openMemory(browser, app, small)).mb;
    const { mb: realOpen, heaps: heapsOpen } = await openMemory(browser, app, real);
    console.log(`renderer memory, real book open: ${mb(realOpen)} vs ${mb(tenOpen)} with a 10-page book (${(realOpen / tenOpen).toFixed(2)}×, aim ≤ 1.5×)`);
    console.log(
      `renderer memory while indexing: peak ${mb(indexing.peak)}, after ${mb(indexing.after)}; ` +
        `${(indexing.peak / realOpen).toFixed(2)}× and ${(indexing.after / realOpen).toFixed(2)}× the open figure (aim ≤ 1.2×)`,
    );
    console.log(
      `renderer memory ${LATER_MS / 1000} s after indexing: ${mb(indexing.later)}, ${(indexing.later / realOpen).toFixed(2)}× the open figure`,
    );
    console.log(
      `renderer memory after a forced collection of every heap: ${mb(indexing.collected)}, ${(indexing.collected / realOpen).toFixed(2)}× the open figure`,
    );
    console.log(`script heaps, used/size: open ${heapsOpen}`);
    console.log(`  at the peak while indexing ${indexing.heaps.peak}`);
    console.log(`  ${SETTLE_MS / 1000} s after ${indexing.heaps.after}`);
    console.log(`  ${LATER_MS / 1000} s after ${indexing.heaps.later}`);
    console.log(`  after the forced collection ${indexing.heaps.collected}`);
  });
} finally {
  await bare.close();
  await app.stop();
}
