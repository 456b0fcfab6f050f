// What the page benchmarks share: a fresh backend and browser per run,
// medians, and timing from navigation to a condition seen in the page.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const binary = resolveBinary(join(here, "..", ".."));

/** The other build a side-by-side benchmark runs against; without one the
 * benchmark says so and ends, since it has nothing to compare. */
export function baseBinaryOrSkip() {
  const base = process.env.STACKMERE_BASE_BINARY;
  if (base) return base;
  console.log("skipped: STACKMERE_BASE_BINARY names no build to compare with");
  process.exit(0);
}

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const ms = (value) => `${value.toFixed(1)} ms`;

const BATCH = 500;
const IN_FLIGHT = 8;

/** A notebook of `count` cards: ten roots, every other card under the one
 * it follows in fours, placed in batches. The cards are created a few
 * requests at a time (one after another, 10,000 of them took most of a
 * minute). */
export async function seedNotebook(app, count) {
  const notebook = await app.invoke("create_notebook", { title: "Bench " + count + " " + Date.now() });
  const ids = [];
  for (let start = 0; start < count; start += IN_FLIGHT) {
    const created = [];
    for (let i = start; i < Math.min(count, start + IN_FLIGHT); i++) {
      created.push(app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Card " + i, color: "blue" }));
    }
    for (const card of await Promise.all(created)) ids.push(card.id);
  }
  for (let start = 10; start < count; start += BATCH) {
    const members = [];
    for (let i = start; i < Math.min(count, start + BATCH); i++) {
      members.push({ id: ids[i], parentCardId: ids[Math.floor((i - 10) / 4)], sortOrder: i, x: null, y: null });
    }
    await app.invoke("set_card_placements", { notebookId: notebook.id, members });
  }
  return notebook;
}

/** Prints one figure against its baseline with the ratio. */
export function report(label, value, baseline, baselineLabel) {
  console.log(`${label}: ${ms(value)} vs ${ms(baseline)} ${baselineLabel} (${(value / baseline).toFixed(2)}×)`);
}

export async function withBrowser(run) {
  const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
  try {
    return await run(chromium);
  } finally {
    await chromium.close();
  }
}

/** A backend on a fresh data folder, filled by `fill`, for `run`. */
export async function withBackend(fill, run) {
  const app = await startBackend(binary);
  try {
    await fill(app);
    return await run(app);
  } finally {
    await app.stop();
  }
}

/** A fresh context and page for one round. */
export async function withPage(chromium, run) {
  const context = await chromium.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  try {
    return await run(page);
  } finally {
    await context.close();
  }
}

/** Milliseconds from the start of navigation to `path` until the frame
 * after `selector` is in the document (its text matching `text` if given). */
export async function timeToShown(page, app, path, selector, text) {
  await page.goto(app.pageUrl(path), { waitUntil: "commit" });
  return page.evaluate(
    ([sel, pattern]) =>
      new Promise((resolve) => {
        const check = () => {
          const element = document.querySelector(sel);
          if (element && (!pattern || new RegExp(pattern).test(element.textContent ?? ""))) {
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
          } else {
            requestAnimationFrame(check);
          }
        };
        check();
      }),
    [selector, text ?? null],
  );
}

/** Mean milliseconds between frames while `gesture` runs. */
async function framesDuring(page, gesture) {
  await page.evaluate(() => {
    window.__frames = [];
    const tick = (t) => {
      window.__frames.push(t);
      if (window.__frames.length < 100000) window.__tick = requestAnimationFrame(tick);
    };
    window.__tick = requestAnimationFrame(tick);
  });
  await gesture();
  const frames = await page.evaluate(() => {
    cancelAnimationFrame(window.__tick);
    return window.__frames;
  });
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  return gaps.reduce((a, b) => a + b, 0) / Math.max(1, gaps.length);
}

/** Mean milliseconds between frames while the first drawn card is dragged.
 * The card is brought back and let go where it started: a drop anywhere
 * else would move it, or hang it under another card, and the view the next
 * round opens on (the stored one) would hold fewer and fewer cards. */
export async function dragFrames(page) {
  const card = page.getByTestId("card-node").first();
  await card.waitFor();
  await page.waitForTimeout(500);
  const box = await card.boundingBox();
  const mean = await framesDuring(page, async () => {
    await page.mouse.move(box.x + 40, box.y + 10);
    await page.mouse.down();
    for (let i = 1; i <= 60; i++) await page.mouse.move(box.x + 40 + i * 6, box.y + 10 + i * 3);
  });
  await page.mouse.move(box.x + 40, box.y + 10, { steps: 5 });
  await page.mouse.up();
  return mean;
}

/** Mean milliseconds between frames while the map is dragged by an empty
 * spot of its pane and brought back where it was. */
export async function panFrames(page) {
  await page.getByTestId("card-node").first().waitFor();
  await page.waitForTimeout(500);
  const spot = await page.evaluate(() => {
    const pane = document.querySelector(".react-flow__pane").getBoundingClientRect();
    for (let y = pane.top + 40; y < pane.bottom - 40; y += 20) {
      for (let x = pane.left + 40; x < pane.right - 240; x += 20) {
        if (document.elementFromPoint(x, y)?.classList.contains("react-flow__pane")) return { x, y };
      }
    }
    return null;
  });
  if (spot === null) throw new Error("no empty spot of the map to drag it by");
  return framesDuring(page, async () => {
    await page.mouse.move(spot.x, spot.y);
    await page.mouse.down();
    for (let i = 1; i <= 30; i++) await page.mouse.move(spot.x + i * 8, spot.y + i * 4);
    for (let i = 29; i >= 0; i--) await page.mouse.move(spot.x + i * 8, spot.y + i * 4);
    await page.mouse.up();
  });
}

/** Mean milliseconds between frames while the wheel zooms the map in over
 * the middle of its pane and out again. */
export async function zoomFrames(page) {
  await page.getByTestId("card-node").first().waitFor();
  await page.waitForTimeout(500);
  const pane = await page.locator(".react-flow__pane").boundingBox();
  return framesDuring(page, async () => {
    await page.mouse.move(pane.x + pane.width / 2, pane.y + pane.height / 2);
    for (let i = 0; i < 20; i++) await page.mouse.wheel(0, -60);
    for (let i = 0; i < 20; i++) await page.mouse.wheel(0, 60);
  });
}

/** Records, in every page `page` loads from now on, when `selector` first
 * matches (`window.__firstAt`, the page's own clock: milliseconds from the
 * start of its navigation) and keeps the page's long tasks, so that
 * `window.__longestBeforeFirst()` answers the longest one that began before
 * then. Both are read in the page: a driver's wait for the element looks
 * again only every few hundred milliseconds once it has waited a while, so
 * the time it returns can be that much late, and the tasks that ran in the
 * meantime, after the element came, would count as before it. */
export function watchFirstAppearance(page, selector) {
  return page.addInitScript((wanted) => {
    window.__firstAt = null;
    const tasks = [];
    new PerformanceObserver((list) => tasks.push(...list.getEntries())).observe({ type: "longtask", buffered: true });
    const watch = new MutationObserver(() => {
      if (document.querySelector(wanted) === null) return;
      window.__firstAt = performance.now();
      watch.disconnect();
    });
    watch.observe(document, { childList: true, subtree: true });
    window.__longestBeforeFirst = () =>
      tasks.filter((task) => window.__firstAt !== null && task.startTime < window.__firstAt).reduce((longest, task) => Math.max(longest, task.duration), 0);
  }, selector);
}

/** Keeps the longest main-thread task of every page `page` loads from now on
 * in `window.__longest` (set it to 0 to count afresh from there). */
export function watchLongestTask(page) {
  return page.addInitScript(() => {
    window.__longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
    }).observe({ type: "longtask", buffered: true });
  });
}

/** Prints the `top` functions of a devtools CPU profile by their own
 * sampled time (idle and the engine's own time left out). */
export function printProfile(profile, { title = null, top = 12 } = {}) {
  const self = new Map();
  const interval = (profile.endTime - profile.startTime) / 1000 / Math.max(1, profile.samples.length);
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  for (const id of profile.samples) {
    const frame = byId.get(id).callFrame;
    if (frame.functionName === "(idle)" || frame.functionName === "(program)") continue;
    const key = `${frame.functionName || "(anonymous)"} ${frame.url.split("/").pop()}:${frame.lineNumber}:${frame.columnNumber}`;
    self.set(key, (self.get(key) ?? 0) + interval);
  }
  if (title) console.log(title);
  for (const [key, time] of [...self].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(`  ${time.toFixed(1)} ms  ${key}`);
}
