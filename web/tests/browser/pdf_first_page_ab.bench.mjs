// Benchmark of the page's start on a real book, two builds side by side (not
// a test: it asserts nothing and only prints its figures). R's reference
// manual is opened in its notebook's reader, in rounds that take in turn the
// bare pdfjs page (the baseline), the other build and this one, each in a
// fresh browser context, so that a busy machine weighs on all three alike.
// Per build: the first page drawn (canvas and text layer) against the bare
// page of the same round, and the longest main-thread task before it.
//
//   STACKMERE_BASE_BINARY=/path/to/other/stackmere node tests/browser/pdf_first_page_ab.bench.mjs
//   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite; ROUNDS, default 5;
//   VIEW, the workspace's view: "reader" by default, "split" beside the map)
import { readFileSync } from "node:fs";
import { startBarePdfjs } from "./bare_pdfjs.mjs";
import { binary, median, watchLongestTask, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { rReferenceManual } from "./real_books.mjs";
import { importInNotebook } from "./reader_fixtures.mjs";

const ROUNDS = Number(process.env.ROUNDS ?? 5);
const VIEW = process.env.VIEW ?? "reader";
const VIEWPORT = { width: 1440, height: 900 };
const FIRST_PAGE = '[data-page-number="1"] .textLayer span';

const book = rReferenceManual();
if (!book) process.exit(0);
const base = process.env.STACKMERE_BASE_BINARY;
if (!base) {
  console.log("skipped: STACKMERE_BASE_BINARY names no build to compare with");
  process.exit(0);
}

/** Milliseconds to `selector`, and the longest task before it. */
async function firstPage(browser, url, selector) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await watchLongestTask(page);
    const started = Date.now();
    await page.goto(url, { waitUntil: "commit" });
    await page.locator(selector).first().waitFor({ state: "attached", timeout: 180_000 });
    const ms = Date.now() - started;
    return { ms, longest: await page.evaluate(() => window.__longest) };
  } finally {
    await context.close();
  }
}

const range = (values, digits = 0) =>
  `median ${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)})`;

const builds = [
  { name: "other build", binary: base },
  { name: "this build", binary },
];
const bare = await startBarePdfjs(book);
try {
  for (const build of builds) {
    build.app = await startBackend(build.binary);
    const { notebook, document } = await importInNotebook(build.app, "refman.pdf", readFileSync(book));
    build.url = build.app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=${VIEW}`);
    build.ratios = [];
    build.longest = [];
  }
  await withBrowser(async ({ browser }) => {
    const probe = await browser.newContext({ viewport: VIEWPORT });
    const page = await probe.newPage();
    await page.goto(builds[1].url, { waitUntil: "commit" });
    await page.locator(FIRST_PAGE).first().waitFor({ state: "attached", timeout: 180_000 });
    const width = await page.locator('[data-page-number="1"]').evaluate((el) => el.offsetWidth);
    await probe.close();
    for (let round = 0; round < ROUNDS; round++) {
      const baseline = await firstPage(browser, `${bare.url}/first-page.html?width=${width}`, ".textLayer span");
      for (const build of builds) {
        const run = await firstPage(browser, build.url, FIRST_PAGE);
        build.ratios.push(run.ms / baseline.ms);
        build.longest.push(run.longest);
      }
    }
  });
  for (const build of builds) {
    console.log(
      `first page drawn (${VIEW} view), ${build.name}: ${range(build.ratios, 2)}× the bare pdfjs page of its round; ` +
        `longest task before it ${range(build.longest)} ms`,
    );
  }
} finally {
  await bare.close();
  for (const build of builds) await build.app?.stop();
}
