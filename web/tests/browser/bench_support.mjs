// What the page benchmarks share: a fresh backend and browser per run,
// medians, and timing from navigation to a condition seen in the page.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const binary = resolveBinary(join(here, "..", ".."));

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const ms = (value) => `${value.toFixed(1)} ms`;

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
