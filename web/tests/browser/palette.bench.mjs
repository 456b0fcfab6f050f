// Benchmark of the command palette (prints numbers, asserts nothing): a
// library of 500 documents; the time from Ctrl+K to the frame after the
// palette's list is laid out to its full length, and from a keystroke in
// its input to the frame after the list changed: one character (the palette
// filters its own items) and Backspace back to the whole list. The baseline
// is a library of five documents measured the same way in the same run, so
// the ratios say what the size of the library costs the palette.
//
//   node tests/browser/palette.bench.mjs   (BENCH_DOCUMENTS to change the size)
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { median, report, withBackend, withBrowser, withPage } from "./bench_support.mjs";
import { pdfBytes } from "./library_fixtures.mjs";

const DOCUMENTS = Number(process.env.BENCH_DOCUMENTS ?? 500);
const BASELINE_DOCUMENTS = 5;
const BATCH = 100;
const ROUNDS = 7;
// Every document is one row of the list at least this tall, so a list this
// long holds them all (whether or not they are in the document).
const MIN_ROW_PX = 30;

async function fill(app, documents) {
  const dir = mkdtempSync(join(tmpdir(), "stackmere-palette-bench-"));
  try {
    for (let start = 0; start < documents; start += BATCH) {
      const paths = [];
      for (let i = start; i < Math.min(documents, start + BATCH); i++) {
        const path = join(dir, `Palette book ${i}.pdf`);
        writeFileSync(path, pdfBytes({ text: `palette bench book ${i}` }));
        paths.push(path);
      }
      for (const [offset, { document }] of (await app.invoke("import_documents", { paths })).entries()) {
        await app.invoke("update_document_meta", { id: document.id, authors: `Author ${(start + offset) % 37}` });
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Watches, in the page, for the list to reach `minHeight` px (or, with
 * `change`, for any change inside it), from the next keydown on. Set up
 * before the key is sent: the key travels on its own channel. */
async function watch(page, { minHeight = 0, change = false }) {
  await page.evaluate(
    ([min, onChange]) => {
      let started = 0;
      document.addEventListener("keydown", () => (started = performance.now()), { once: true, capture: true });
      window.__paletteMeasure = new Promise((resolve) => {
        const done = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - started)));
        const list = () => document.querySelector('[data-testid="command-palette"] [role="listbox"]');
        const observer = new MutationObserver(() => {
          const element = list();
          if (!element || !started) return;
          if (onChange || element.scrollHeight >= min) {
            observer.disconnect();
            done();
          }
        });
        observer.observe(document.body, { attributes: !onChange, characterData: true, childList: true, subtree: true });
      });
    },
    [minHeight, change],
  );
}

async function round(page, app, documents) {
  await page.goto(app.pageUrl("/settings"));
  await page.getByRole("heading", { name: "Settings" }).first().waitFor();
  const full = documents * MIN_ROW_PX;
  // A first open fetches the library; the timed one opens on what is cached.
  await page.keyboard.press("Control+k");
  await page.waitForFunction(
    (min) => (document.querySelector('[data-testid="command-palette"] [role="listbox"]')?.scrollHeight ?? 0) >= min,
    full,
  );
  await page.keyboard.press("Control+k");
  await page.getByTestId("command-palette").waitFor({ state: "detached" });

  await watch(page, { minHeight: full });
  await page.keyboard.press("Control+k");
  const open = await page.evaluate(() => window.__paletteMeasure);

  await watch(page, { change: true });
  await page.keyboard.press("7");
  const narrowing = await page.evaluate(() => window.__paletteMeasure);

  await watch(page, { change: true });
  await page.keyboard.press("Backspace");
  const widening = await page.evaluate(() => window.__paletteMeasure);
  return { open, narrowing, widening };
}

const load = () => loadavg().map((average) => average.toFixed(1)).join(" ");

async function measure(chromium, documents) {
  return withBackend(
    (app) => fill(app, documents),
    async (app) => {
      const figures = { open: [], narrowing: [], widening: [] };
      for (let i = 0; i < ROUNDS; i++) {
        const one = await withPage(chromium, (page) => round(page, app, documents));
        for (const key of Object.keys(figures)) figures[key].push(one[key]);
      }
      return Object.fromEntries(Object.entries(figures).map(([key, values]) => [key, median(values)]));
    },
  );
}

await withBrowser(async (chromium) => {
  console.log(`${new Date().toISOString()}, load ${load()}`);
  console.log(`measuring a library of ${BASELINE_DOCUMENTS} documents (the baseline)…`);
  const baseline = await measure(chromium, BASELINE_DOCUMENTS);
  console.log(`measuring a library of ${DOCUMENTS} documents…`);
  const full = await measure(chromium, DOCUMENTS);
  const against = `with ${BASELINE_DOCUMENTS}`;
  report(`palette open (${DOCUMENTS} documents)`, full.open, baseline.open, against);
  report("palette keystroke, one character", full.narrowing, baseline.narrowing, against);
  report("palette keystroke, Backspace to the whole list", full.widening, baseline.widening, against);
  console.log(`load after: ${load()}`);
});
