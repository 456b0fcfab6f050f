// Benchmark of the review screen (prints numbers, asserts nothing): with
// 10,000 due cards, the time from the click on "Start all" to the first
// card shown (the queue built from the due list and its choices computed),
// and the time from the key that rates a revealed card to the next card
// shown (the rating stored; the due counts it changes are read again behind
// it). The baseline, measured the same way in the same run, is a library of
// 10 due cards.
//
//   node tests/browser/review.bench.mjs   (BENCH_CARDS to change the size)
import { median, report, withBackend, withBrowser, withPage } from "./bench_support.mjs";

const CARDS = Number(process.env.BENCH_CARDS ?? 10_000);
const BASELINE = 10;
const ROUNDS = 5;

async function fill(app, count) {
  const notebook = await app.invoke("create_notebook", { title: "Bench" });
  const pending = [];
  for (let i = 0; i < count; i++) {
    pending.push(app.invoke("create_excerpt", { notebookId: notebook.id, excerptText: `Bench excerpt ${i}: some words to recall.`, color: "yellow" }));
    if (pending.length === 50) await Promise.all(pending.splice(0));
  }
  await Promise.all(pending);
}

/** Milliseconds from the click on "Start all" to the frame after the first
 * card is in the document. */
async function startAll(page, app) {
  await page.goto(app.pageUrl("/review"));
  const button = page.getByRole("button", { name: "Start all" });
  await page.getByText(/ready to review/).waitFor();
  await page.evaluate(() => {
    window.__firstCard = new Promise((resolve) => {
      let started = 0;
      document.addEventListener("click", () => (started = performance.now()), { once: true, capture: true });
      const check = () => {
        if (started > 0 && document.querySelector('[data-testid="review-card"]')) {
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - started)));
        } else requestAnimationFrame(check);
      };
      check();
    });
  });
  await button.click();
  return page.evaluate(() => window.__firstCard);
}

/** Milliseconds from the key "3" on the revealed first card to the frame
 * after the next card is shown with its excerpt hidden. */
async function rateFirst(page) {
  await page.keyboard.press("Space");
  await page.getByRole("button", { name: /Good/ }).waitFor();
  await page.evaluate(() => {
    window.__nextCard = new Promise((resolve) => {
      let started = 0;
      document.addEventListener("keydown", () => (started = performance.now()), { once: true, capture: true });
      const check = () => {
        if (started > 0 && !document.querySelector('[data-testid="review-excerpt"]')) {
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - started)));
        } else requestAnimationFrame(check);
      };
      check();
    });
  });
  await page.keyboard.press("3");
  return page.evaluate(() => window.__nextCard);
}

async function measure(chromium, count) {
  return withBackend(
    (app) => fill(app, count),
    async (app) => {
      const starts = [];
      const ratings = [];
      for (let round = 0; round < ROUNDS; round++) {
        await withPage(chromium, async (page) => {
          starts.push(await startAll(page, app));
          ratings.push(await rateFirst(page));
        });
      }
      return { start: median(starts), rating: median(ratings) };
    },
  );
}

await withBrowser(async (chromium) => {
  console.log(`review: measuring ${BASELINE} due cards (the baseline)…`);
  const baseline = await measure(chromium, BASELINE);
  console.log(`review: measuring ${CARDS} due cards…`);
  const full = await measure(chromium, CARDS);
  report(`Start all to the first card (${CARDS} due)`, full.start, baseline.start, `with ${BASELINE}`);
  report(`a rating to the next card (${CARDS} due)`, full.rating, baseline.rating, `with ${BASELINE}`);
});
