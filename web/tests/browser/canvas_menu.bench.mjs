// Benchmark of a card's context menu on the mind map (not a test: it asserts
// nothing and only prints its numbers), in a fresh `stackmere --serve`: the
// time from the right-click to the frame after the menu is shown, and the
// script time of that opening (devtools' ScriptDuration), on a map of
// BENCH_MENU_CARDS cards against a map of 10. Each round right-clicks a card
// other than the selected one, so the opening also moves the selection.
// BENCH_PROFILE=1 also prints the functions with the most self time during
// the big map's openings (the sampling profiler).
//
//   node tests/browser/canvas_menu.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { median, printProfile, seedNotebook, withBackend, withBrowser, withPage } from "./bench_support.mjs";

const BIG = Number(process.env.BENCH_MENU_CARDS ?? 2000);
const SMALL = 10;
const ROUNDS = 7;
const PROFILE = process.env.BENCH_PROFILE === "1";

async function openMap(page, app, notebookId) {
  await page.goto(app.pageUrl("/notebook/" + notebookId + "?view=map"));
  await page.locator('[data-testid="card-node"]').nth(2).waitFor();
  await page.waitForTimeout(500);
}

/** Milliseconds and script milliseconds of one opening of the menu on the
 * `index`th drawn card. */
async function openMenu(page, cdp, index) {
  const box = await page.locator('[data-testid="card-node"]').nth(index).boundingBox();
  const before = await scriptTime(cdp);
  // The watch is in place before the click: an evaluation racing the
  // click can miss its event.
  await page.evaluate(() => {
    window.__menuShown = new Promise((resolve) => {
      let start = 0;
      window.addEventListener("contextmenu", () => (start = performance.now()), { capture: true, once: true });
      const since = performance.now();
      const check = () => {
        if (performance.now() - since > 5000) resolve(document.elementFromPoint(innerWidth / 2, innerHeight / 2)?.outerHTML.slice(0, 300));
        else if (start > 0 && document.querySelector('[role="menu"]')) requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)));
        else requestAnimationFrame(check);
      };
      check();
    });
  });
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: "right" });
  const took = await page.evaluate(() => window.__menuShown);
  const script = (await scriptTime(cdp)) - before;
  await page.keyboard.press("Escape");
  await page.locator('[role="menu"]').waitFor({ state: "detached" });
  return { took, script };
}

async function scriptTime(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((m) => m.name === "ScriptDuration").value * 1000;
}

async function measure(page, app, notebookId, profile) {
  await openMap(page, app, notebookId);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  if (profile) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
    await cdp.send("Profiler.start");
  }
  const took = [];
  const script = [];
  for (let round = 0; round < ROUNDS; round++) {
    const one = await openMenu(page, cdp, round % 2);
    if (typeof one.took !== "number") {
      console.log("menu not shown; under the pointer:", one.took);
      continue;
    }
    took.push(one.took);
    script.push(one.script);
  }
  if (profile) printProfile((await cdp.send("Profiler.stop")).profile, { top: 25 });
  return { took: median(took), script: median(script) };
}

await withBrowser((chromium) =>
  withBackend(
    async () => {},
    async (app) => {
      const small = await seedNotebook(app, SMALL);
      const big = await seedNotebook(app, BIG);
      const results = await withPage(chromium, async (page) => ({
        small: await measure(page, app, small.id, false),
        big: await measure(page, app, big.id, PROFILE),
      }));
      const line = (label, value, base) => console.log(`${label}: ${value.toFixed(1)} ms vs ${base.toFixed(1)} ms at ${SMALL} cards (${(value / base).toFixed(2)}×)`);
      line(`context menu open, ${BIG} cards`, results.big.took, results.small.took);
      line(`context menu open script, ${BIG} cards`, results.big.script, results.small.script);
    },
  ),
);
