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
// With STACKMERE_BASE_BINARY, that build runs too, in its own backend seeded
// alike, the two in turn each round; each prints its own figures.
//
//   node tests/browser/canvas.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
//   STACKMERE_BASE_BINARY=/path/to/other/stackmere node tests/browser/canvas.bench.mjs
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { dragFrames, median, panFrames, seedNotebook, zoomFrames } from "./bench_support.mjs";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";

const PAINT_CARDS = Number(process.env.BENCH_PAINT_CARDS ?? 2000);
const DRAG_CARDS = Number(process.env.BENCH_DRAG_CARDS ?? 10000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);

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
const builds = [{ name: "this build", binary: resolveBinary(webDir) }];
if (process.env.STACKMERE_BASE_BINARY) builds.unshift({ name: "other build", binary: process.env.STACKMERE_BASE_BINARY });

/** One round of every measure on one build, its samples added to `samples`. */
async function measureRound(page, build) {
  const { app, single, paint, drag, samples } = build;
  samples.paintBase.push(await firstPaint(page, app, single.id));
  samples.paintBig.push(await firstPaint(page, app, paint.id));
  samples.paintHuge.push(await firstPaint(page, app, drag.id));
  await firstPaint(page, app, single.id);
  samples.dragBase.push(await dragFrames(page));
  samples.panBase.push(await panFrames(page));
  samples.zoomBase.push(await zoomFrames(page));
  await firstPaint(page, app, drag.id);
  samples.dragBig.push(await dragFrames(page));
  build.drawn = await page.locator(".react-flow__node").count();
  samples.panBig.push(await panFrames(page));
  samples.zoomBig.push(await zoomFrames(page));
}

const range = (values) => `[${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)}]`;

function printBuild(build) {
  const { samples } = build;
  const report = (label, base, big) =>
    console.log(
      `${builds.length > 1 ? build.name + ": " : ""}${label}: ${median(big).toFixed(1)} ms ${range(big)} against ${median(base).toFixed(1)} ms ${range(base)} (${(median(big) / median(base)).toFixed(2)}×)`,
    );
  report(`first paint, ${PAINT_CARDS} cards vs 1`, samples.paintBase, samples.paintBig);
  report(`first paint, ${DRAG_CARDS} cards vs 1`, samples.paintBase, samples.paintHuge);
  report(`frame during a drag, ${DRAG_CARDS} cards vs 1`, samples.dragBase, samples.dragBig);
  report(`frame during a pan, ${DRAG_CARDS} cards vs 1`, samples.panBase, samples.panBig);
  report(`frame during a zoom, ${DRAG_CARDS} cards vs 1`, samples.zoomBase, samples.zoomBig);
  console.log(`${builds.length > 1 ? build.name + ": " : ""}node elements drawn at ${DRAG_CARDS} cards: ${build.drawn}`);
}

const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
try {
  for (const build of builds) {
    build.app = await startBackend(build.binary);
    build.single = await seedNotebook(build.app, 1);
    build.paint = await seedNotebook(build.app, PAINT_CARDS);
    build.drag = await seedNotebook(build.app, DRAG_CARDS);
    build.samples = { paintBase: [], paintBig: [], paintHuge: [], dragBase: [], dragBig: [], panBase: [], panBig: [], zoomBase: [], zoomBig: [] };
  }
  const context = await chromium.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  for (let round = 0; round < ROUNDS; round++) {
    // The builds in turn, the order swapped each round, so a busy machine weighs on both alike.
    for (const build of round % 2 === 0 ? builds : [...builds].reverse()) await measureRound(page, build);
  }
  for (const build of builds) printBuild(build);
  await context.close();
} finally {
  await chromium.close();
  for (const build of builds) await build.app?.stop();
}
