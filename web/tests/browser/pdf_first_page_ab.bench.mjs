// Benchmark of the page's start on a real book, two builds side by side (not
// a test: it asserts nothing and only prints its figures). R's reference
// manual is opened in its notebook's reader, in rounds that take in turn the
// bare pdfjs page (the baseline), the other build and this one (the two in
// turn first), each in a fresh browser context, so that a busy machine
// weighs on all three alike. Per build: the first page drawn (its text
// layer in the document), timed in the page from the start of its
// navigation, against the bare page of the same round, and the longest
// main-thread task that began before it.
//
//   STACKMERE_BASE_BINARY=/path/to/other/stackmere node tests/browser/pdf_first_page_ab.bench.mjs
//   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite; ROUNDS, default 5;
//   VIEW, the workspace's view: "reader" by default, "split" beside the map)
import { readFileSync } from "node:fs";
import { startBarePdfjs } from "./bare_pdfjs.mjs";
import { baseBinaryOrSkip, binary, median, watchFirstAppearance, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { rReferenceManual } from "./real_books.mjs";
import { importInNotebook } from "./reader_fixtures.mjs";

const ROUNDS = Number(process.env.ROUNDS ?? 5);
const VIEW = process.env.VIEW ?? "reader";
const VIEWPORT = { width: 1440, height: 900 };
const FIRST_PAGE = '[data-page-number="1"] .textLayer span';

const book = rReferenceManual();
if (!book) process.exit(0);
const base = baseBinaryOrSkip();

/** Milliseconds from the start of navigation to `selector` in the page,
 * and the longest task that began before it, both measured in the page. */
async function firstPage(browser, url, selector) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await watchFirstAppearance(page, selector);
    await page.goto(url, { waitUntil: "commit" });
    await page.locator(selector).first().waitFor({ state: "attached", timeout: 180_000 });
    await page.waitForFunction(() => window.__firstAt !== null);
    return await page.evaluate(() => ({ ms: window.__firstAt, longest: window.__longestBeforeFirst() }));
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
const bareTimes = [];
try {
  for (const build of builds) {
    build.app = await startBackend(build.binary);
    const { notebook, document } = await importInNotebook(build.app, "refman.pdf", readFileSync(book));
    build.url = build.app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=${VIEW}`);
    build.ratios = [];
    build.times = [];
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
      bareTimes.push(baseline.ms);
      for (const build of round % 2 === 0 ? builds : [...builds].reverse()) {
        const run = await firstPage(browser, build.url, FIRST_PAGE);
        build.ratios.push(run.ms / baseline.ms);
        build.times.push(run.ms);
        build.longest.push(run.longest);
      }
    }
  });
  for (const build of builds) {
    console.log(
      `first page drawn (${VIEW} view), ${build.name}: ${range(build.ratios, 2)}× the bare pdfjs page of its round ` +
        `(${range(build.times)} ms); longest task before it ${range(build.longest)} ms`,
    );
  }
  console.log(`bare pdfjs page: ${range(bareTimes)} ms`);
} finally {
  await bare.close();
  for (const build of builds) await build.app?.stop();
}
