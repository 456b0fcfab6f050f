// Benchmark of the library screen (not a test: it asserts nothing and only
// prints its numbers): a library of 1,000 documents, each with a cover, in a
// fresh `stackmere --serve`; the time to the first paint of the shelf, and
// the time from a keystroke in the filter to the next frame showing its
// result. The shelf mounts only the cards near the screen, so its first
// paint is the frame after the first screenful is in the document: the
// filter count reads "N of N" and the cards reach the bottom of the window
// (or all of them are there, for a library shorter than the window). The baseline, measured the same way in the same run, is a library
// of six documents (the smallest with a filter bar): the ratios say what the
// size of the shelf costs on top of starting the page.
//
//   npm run bench:browser            (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";
import { pdfBytes, pngBytes } from "./library_fixtures.mjs";

const DOCUMENTS = Number(process.env.BENCH_DOCUMENTS ?? 1000);
const BASELINE_DOCUMENTS = 6;
const BATCH = 100;
const ROUNDS = 5;

// ---- the library ------------------------------------------------------------------------

async function fillLibrary(app, documents) {
  const dir = mkdtempSync(join(tmpdir(), "stackmere-library-bench-"));
  try {
    for (let start = 0; start < documents; start += BATCH) {
      const paths = [];
      for (let i = start; i < Math.min(documents, start + BATCH); i++) {
        const path = join(dir, `Book number ${i} (Author ${i % 37}).pdf`);
        writeFileSync(path, pdfBytes({ text: `bench book ${i}` }));
        paths.push(path);
      }
      const results = await app.invoke("import_documents", { paths });
      for (const [offset, { document }] of results.entries()) {
        const i = start + offset;
        await app.invoke("update_document_meta", { id: document.id, authors: `Author ${i % 37}`, pageCount: 100 + i });
        const png = pngBytes(90, 120, [60 + (i % 5) * 30, 90 + (i % 7) * 15, 128 + (i % 3) * 30]);
        await app.invoke("save_document_cover", { id: document.id, png: [...png] });
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Milliseconds from the start of navigation until the frame after the
 * first screenful of the shelf is in the document. */
async function firstPaint(page, app, documents) {
  await page.goto(app.pageUrl("/library"), { waitUntil: "commit" });
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const screenful = () => {
          if (document.querySelector('[data-testid="filter-count"]')?.textContent !== `${count} of ${count}`) return false;
          const cards = document.querySelectorAll('[data-testid="document-card"]');
          if (cards.length === 0) return false;
          return cards.length >= count || cards[cards.length - 1].getBoundingClientRect().bottom >= window.innerHeight;
        };
        const check = () => {
          if (screenful()) {
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
          } else {
            requestAnimationFrame(check);
          }
        };
        check();
      }),
    documents,
  );
}

/** Milliseconds from typing `key` into the filter to the frame after the
 * count changed. The watch is set up in the page (and confirmed) before the
 * key is sent: the key travels on its own channel and could otherwise
 * arrive first. */
async function keystroke(page, key) {
  await page.getByLabel("Filter documents").focus();
  await page.evaluate(() => {
    // The count is looked up afresh: React may replace its node.
    const countText = () => document.querySelector('[data-testid="filter-count"]')?.textContent;
    const before = countText();
    let started = 0;
    document.addEventListener("keydown", () => (started = performance.now()), { once: true, capture: true });
    window.__keystrokeMeasure = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (countText() === before) return;
        observer.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - started)));
      });
      observer.observe(document.body, { characterData: true, childList: true, subtree: true });
    });
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__keystrokeMeasure);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

/** Medians of ROUNDS measurements on a library of `documents`. */
async function measure(chromium, documents) {
  const app = await startBackend(binary);
  try {
    await fillLibrary(app, documents);
    const paints = [];
    const narrowing = [];
    const widening = [];
    for (let round = 0; round < ROUNDS; round++) {
      // A fresh context each round, so nothing of the last round's page (its
      // cache, its form state) is carried over.
      const context = await chromium.browser.newContext({ viewport: { width: 1440, height: 900 } });
      const page = await context.newPage();
      page.on("crash", () => console.log("the page crashed"));
      page.on("pageerror", (error) => console.log("page error:", error.message));
      paints.push(await firstPaint(page, app, documents));
      narrowing.push(await keystroke(page, "7"));
      widening.push(await keystroke(page, "Backspace"));
      await context.close();
    }
    return { paint: median(paints), narrowing: median(narrowing), widening: median(widening) };
  } finally {
    await app.stop();
  }
}

const here = dirname(fileURLToPath(import.meta.url));
const binary = resolveBinary(join(here, "..", ".."));
const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
try {
  console.log(`measuring a library of ${BASELINE_DOCUMENTS} documents (the baseline)…`);
  const baseline = await measure(chromium, BASELINE_DOCUMENTS);
  console.log(`measuring a library of ${DOCUMENTS} documents with covers…`);
  const full = await measure(chromium, DOCUMENTS);
  const line = (label, key) =>
    console.log(`${label}: ${ms(full[key])} vs ${ms(baseline[key])} with ${BASELINE_DOCUMENTS} (${(full[key] / baseline[key]).toFixed(2)}×)`);
  line(`first paint of the shelf (${DOCUMENTS} cards)`, "paint");
  line("filter keystroke, narrowing", "narrowing");
  line("filter keystroke, widening back", "widening");
} finally {
  await chromium.close();
}
