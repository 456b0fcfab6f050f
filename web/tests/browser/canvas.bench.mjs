// Benchmark of the mind map (not a test: it asserts nothing and only prints
// its numbers), in a fresh `stackmere --serve`:
//
// - first paint of a 2,000-card and of a 10,000-card notebook: from
//   navigation to the frame after the first card nodes are drawn, against a
//   notebook of one card;
// - a drag at 10,000 cards: the mean time between frames while one card is
//   dragged across the canvas, against the same drag on a canvas holding
//   only that card; the number of node elements in the page shows that only
//   the visible ones are drawn;
// - a pan (the pane dragged and brought back) and a zoom (the wheel in and
//   out) at 10,000 cards: the mean time between frames, against the same on
//   the one-card notebook.
//
//   node tests/browser/canvas.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { dragFrames, median, panFrames, seedNotebook, zoomFrames } from "./bench_support.mjs";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";

const PAINT_CARDS = Number(process.env.BENCH_PAINT_CARDS ?? 2000);
const DRAG_CARDS = Number(process.env.BENCH_DRAG_CARDS ?? 10000);
const ROUNDS = 3;

async function firstPaint(page, app, notebookId) {
  await page.goto(app.pageUrl("/notebook/" + notebookId + "?view=map"), { waitUntil: "commit" });
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const check = () => {
          if (document.querySelector('[data-testid="card-node"]')) requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
}

const webDir = dirname(dirname(dirname(fileURLToPath(import.meta.url))));
const app = await startBackend(resolveBinary(webDir));
const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
try {
  const single = await seedNotebook(app, 1);
  const paint = await seedNotebook(app, PAINT_CARDS);
  const drag = await seedNotebook(app, DRAG_CARDS);
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const paints = { base: [], big: [], huge: [] };
  for (let round = 0; round < ROUNDS; round++) {
    paints.base.push(await firstPaint(page, app, single.id));
    paints.big.push(await firstPaint(page, app, paint.id));
    paints.huge.push(await firstPaint(page, app, drag.id));
  }
  const frames = { base: [], big: [] };
  const pans = { base: [], big: [] };
  const zooms = { base: [], big: [] };
  let drawn = 0;
  for (let round = 0; round < ROUNDS; round++) {
    await firstPaint(page, app, single.id);
    frames.base.push(await dragFrames(page));
    pans.base.push(await panFrames(page));
    zooms.base.push(await zoomFrames(page));
    await firstPaint(page, app, drag.id);
    frames.big.push(await dragFrames(page));
    drawn = await page.locator(".react-flow__node").count();
    pans.big.push(await panFrames(page));
    zooms.big.push(await zoomFrames(page));
  }
  const report = (label, base, big) =>
    console.log(`${label}: ${big.toFixed(1)} ms against ${base.toFixed(1)} ms (${(big / base).toFixed(2)}×)`);
  report(`first paint, ${PAINT_CARDS} cards vs 1`, median(paints.base), median(paints.big));
  report(`first paint, ${DRAG_CARDS} cards vs 1`, median(paints.base), median(paints.huge));
  report(`frame during a drag, ${DRAG_CARDS} cards vs 1`, median(frames.base), median(frames.big));
  report(`frame during a pan, ${DRAG_CARDS} cards vs 1`, median(pans.base), median(pans.big));
  report(`frame during a zoom, ${DRAG_CARDS} cards vs 1`, median(zooms.base), median(zooms.big));
  console.log(`node elements drawn at ${DRAG_CARDS} cards: ${drawn}`);
  await context.close();
} finally {
  await chromium.close();
  await app.stop();
}
