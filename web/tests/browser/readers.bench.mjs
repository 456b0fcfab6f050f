// Benchmark of the readers (not a test: it asserts nothing and only prints
// its numbers), in a fresh `stackmere --serve`:
//   - the first page of a 2,000-page PDF drawn, against a one-page PDF of the
//     same pages drawn the same way in the same run (the ratio is what the
//     book's length costs);
//   - scrolling through 200 pages: the most pages alive beyond the visible
//     ones (the column keeps the visible pages plus two);
//   - the whole book's text extracted and indexed in the background: the
//     longest main-thread task meanwhile;
//   - an EPUB of 300 sections opened, against one of a single section.
//
//   node tests/browser/readers.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { watchLongestTask } from "./bench_support.mjs";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";
import { buildEpub, buildPdf, importInNotebook, pageLines } from "./reader_fixtures.mjs";

const PAGES = Number(process.env.BENCH_PDF_PAGES ?? 2000);
const SECTIONS = Number(process.env.BENCH_EPUB_SECTIONS ?? 300);
const ROUNDS = 3;

const webDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

function pdfOf(pages, tag) {
  return buildPdf({ pages: Array.from({ length: pages }, (_, i) => ({ lines: pageLines(tag, i + 1, 12) })) });
}

function epubOf(sections, tag) {
  return buildEpub({
    title: `${tag} book`,
    identifier: `${tag}-${sections}`,
    sections: Array.from({ length: sections }, (_, i) => ({
      id: `s${i}`,
      title: `Section ${i + 1}`,
      body: `<h2>Section ${i + 1}</h2>` + Array.from({ length: 8 }, (_, p) => `<p>${tag} section ${i + 1} paragraph ${p} text.</p>`).join(""),
    })),
    toc: Array.from({ length: sections }, (_, i) => ({ label: `Section ${i + 1}`, href: `s${i}.xhtml` })),
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** Milliseconds from navigation to the first page's canvas and text layer. */
async function firstPageDrawn(browser, app, opened) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const started = Date.now();
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`), { waitUntil: "commit" });
  await page.locator('[data-page-number="1"] .textLayer span').first().waitFor({ timeout: 120_000 });
  const elapsed = Date.now() - started;
  await context.close();
  return elapsed;
}

async function scrollAlive(browser, app, opened) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.locator('[data-page-number="1"] canvas').waitFor({ timeout: 120_000 });
  const extra = await page.getByTestId("pdf-scroller").evaluate(async (el) => {
    let most = 0;
    const pageHeight = el.querySelector('[data-page-number="1"]').offsetHeight + 16;
    for (let step = 0; step < 200 * 2; step++) {
      el.scrollTop += pageHeight / 2;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const view = el.getBoundingClientRect();
      const pages = [...el.querySelectorAll("[data-page-number]")];
      const visible = pages.filter((p) => {
        const r = p.getBoundingClientRect();
        return r.bottom > view.top && r.top < view.bottom;
      }).length;
      most = Math.max(most, pages.length - visible);
    }
    return most;
  });
  await context.close();
  return extra;
}

async function longestTaskWhileIndexing(browser, app, opened) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await watchLongestTask(page);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.locator('[data-page-number="1"] canvas').waitFor({ timeout: 120_000 });
  // Only what happens after the first page is drawn counts: the background work.
  await page.evaluate(() => (window.__longest = 0));
  const started = Date.now();
  while (!(await app.invoke("is_document_indexed", { documentId: opened.document.id }))) {
    if (Date.now() - started > 600_000) break;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  const result = { longest: await page.evaluate(() => window.__longest), seconds: (Date.now() - started) / 1000 };
  await context.close();
  return result;
}

async function epubOpened(browser, app, opened, text) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const started = Date.now();
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`), { waitUntil: "commit" });
  await page.waitForFunction(
    (t) => document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc?.body?.textContent?.includes(t),
    text,
    { timeout: 120_000 },
  );
  const elapsed = Date.now() - started;
  await context.close();
  return elapsed;
}

const app = await startBackend(resolveBinary(webDir));
const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
try {
  const big = await importInNotebook(app, "long.pdf", pdfOf(PAGES, "long"));
  const small = await importInNotebook(app, "short.pdf", pdfOf(1, "short"));
  const bigTimes = [];
  const smallTimes = [];
  for (let round = 0; round < ROUNDS; round++) {
    smallTimes.push(await firstPageDrawn(chromium.browser, app, small));
    bigTimes.push(await firstPageDrawn(chromium.browser, app, big));
  }
  const b = median(bigTimes);
  const s = median(smallTimes);
  console.log(`first page drawn: ${PAGES} pages ${b} ms, one page ${s} ms, ratio ${(b / s).toFixed(2)}`);

  console.log(`scrolling 200 pages: at most ${await scrollAlive(chromium.browser, app, big)} pages alive beyond the visible ones`);

  const fresh = await importInNotebook(app, "index.pdf", pdfOf(PAGES, "index"));
  const { longest, seconds } = await longestTaskWhileIndexing(chromium.browser, app, fresh);
  console.log(`background text extraction of ${PAGES} pages: ${seconds.toFixed(1)} s, longest main-thread task ${Math.round(longest)} ms`);

  const longBook = await importInNotebook(app, "long.epub", epubOf(SECTIONS, "longbook"));
  const shortBook = await importInNotebook(app, "short.epub", epubOf(1, "shortbook"));
  const e = [];
  const e1 = [];
  for (let round = 0; round < ROUNDS; round++) {
    e1.push(await epubOpened(chromium.browser, app, shortBook, "shortbook section 1"));
    e.push(await epubOpened(chromium.browser, app, longBook, "longbook section 1"));
  }
  console.log(`EPUB opened: ${SECTIONS} sections ${median(e)} ms, one section ${median(e1)} ms, ratio ${(median(e) / median(e1)).toFixed(2)}`);
} finally {
  await chromium.close();
  await app.stop();
}
