// How long after 300 PDFs are dropped on the library the first cover shows,
// and how long the shelf takes to answer meanwhile: this build against
// STACKMERE_BASE_BINARY's, in alternating rounds (the base first in odd
// rounds), each on a fresh data folder in serve mode. The books are the R
// manuals of Debian's r-doc-pdf (the cache of real_books.mjs), each copy made
// distinct by a trailing comment so that none is a duplicate. Prints each
// round, each build's median and range, and this build's ratio to the base's.
//
// Usage: STACKMERE_BINARY=../build/stackmere STACKMERE_BASE_BINARY=/path/to/base \
//          node tests/browser/import_first_cover.bench.mjs [rounds]
import { appendFileSync, copyFileSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { binary, median, ms, report, withBrowser, withPage } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { rReferenceManual } from "./real_books.mjs";

const base = process.env.STACKMERE_BASE_BINARY;
if (!base) throw new Error("STACKMERE_BASE_BINARY names the build to compare with");
const rounds = Number(process.argv[2] ?? 3);
const BOOKS = 300;

const reference = rReferenceManual();
if (reference === null) process.exit(0);
const manuals = dirname(reference);
const folder = mkdtempSync(join(tmpdir(), "stackmere-cover-bench-"));
const sources = readdirSync(manuals).filter((name) => name.endsWith(".pdf")).sort();
const paths = [];
for (let i = 0; i < BOOKS; i++) {
  const path = join(folder, `Manual ${i}.pdf`);
  copyFileSync(join(manuals, sources[i % sources.length]), path);
  appendFileSync(path, `\n%copy ${i}\n`);
  paths.push(path);
}

/** Milliseconds from the drop to the frame after the first cover image has
 * loaded, and the longest wait of a shelf read (`list_documents`) issued
 * every 100 ms meanwhile. */
async function firstCover(chromium, program) {
  const app = await startBackend(program);
  try {
    return await withPage(chromium, async (page) => {
      await page.goto(app.pageUrl("/library"));
      await page.getByRole("heading", { name: "Library", exact: true }).waitFor();
      const shown = page.evaluate(
        () =>
          new Promise((resolve) => {
            const check = () => {
              const loaded = [...document.querySelectorAll('[data-testid="document-card"] img')].some(
                (image) => image.complete && image.naturalWidth > 0,
              );
              if (loaded) requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
              else requestAnimationFrame(check);
            };
            check();
          }),
      );
      const dropped = await page.evaluate(() => performance.now());
      await app.drop(paths);
      let longestRead = 0;
      let reading = true;
      const reads = (async () => {
        while (reading) {
          const begun = performance.now();
          await app.invoke("list_documents");
          longestRead = Math.max(longestRead, performance.now() - begun);
          await new Promise((done) => setTimeout(done, 100));
        }
      })();
      const cover = (await shown) - dropped;
      reading = false;
      await reads;
      return { cover, longestRead };
    });
  } finally {
    await app.stop();
  }
}

const results = { base: [], mine: [] };
try {
  await withBrowser(async (chromium) => {
    for (let round = 0; round < rounds; round++) {
      const order = [["base", base], ["mine", binary]];
      for (const [tag, program] of round % 2 === 0 ? order : order.reverse()) {
        const run = await firstCover(chromium, program);
        results[tag].push(run);
        console.log(`${tag}: first cover ${ms(run.cover)}, longest shelf read ${ms(run.longestRead)}, load ${loadavg()[0].toFixed(1)}`);
      }
    }
  });
} finally {
  rmSync(folder, { recursive: true, force: true });
}
const range = (values) => `${ms(Math.min(...values))}–${ms(Math.max(...values))}`;
for (const key of ["cover", "longestRead"]) {
  console.log(`${key}: base ${range(results.base.map((r) => r[key]))}; this build ${range(results.mine.map((r) => r[key]))}`);
}
report("first cover after dropping 300 PDFs", median(results.mine.map((r) => r.cover)), median(results.base.map((r) => r.cover)), "base build");
report("longest shelf read meanwhile", median(results.mine.map((r) => r.longestRead)), median(results.base.map((r) => r.longestRead)), "base build");
