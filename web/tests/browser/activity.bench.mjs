// Benchmark of the activity screen (prints numbers, asserts nothing): five
// years of daily reading sessions; the time from opening /stats to the frame
// showing the year's figures. The baseline, measured the same way in the same
// run, is a library without any session.
//
// Then, on the five years, a click on a day of the calendar: the longest
// main-thread task from the click to the frame showing that day's panel,
// with the year's calendar (365 days) against the 30 days' one. The browser
// reports tasks of 50 ms and more only: 0 ms means none that long.
//
//   node tests/browser/activity.bench.mjs
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { median, report, timeToShown, watchLongestTask, withBackend, withBrowser, withPage } from "./bench_support.mjs";
import { pdfBytes } from "./library_fixtures.mjs";

const DAYS = 5 * 365;
const ROUNDS = 5;
const DAY_MS = 86_400_000;

async function fill(app, days) {
  const dir = mkdtempSync(join(tmpdir(), "stackmere-activity-bench-"));
  try {
    const paths = [0, 1, 2].map((i) => {
      const path = join(dir, `Activity book ${i}.pdf`);
      writeFileSync(path, pdfBytes({ text: `activity bench ${i}` }));
      return path;
    });
    const documents = (await app.invoke("import_documents", { paths })).map((r) => r.document);
    const now = Date.now();
    const pending = [];
    for (let d = 0; d < days; d++) {
      const startedAt = now - (d + 1) * DAY_MS;
      const activeMs = ((d * 7919) % 50) * 60_000 + 60_000;
      pending.push(
        app.invoke("record_reading_session", {
          documentId: documents[d % 3].id,
          startedAt,
          endedAt: startedAt + activeMs,
          activeMs,
          listenedMs: d % 5 === 0 ? 300_000 : 0,
          pagesRead: d % 11,
        }),
      );
      if (pending.length === 50) await Promise.all(pending.splice(0));
    }
    await Promise.all(pending);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The longest task from a click on a day (each round another one) of the
 * calendar of `periodName` until the frame showing its panel. */
async function dayClick(page, app, periodName) {
  await watchLongestTask(page);
  await page.goto(app.pageUrl("/stats"));
  await page.getByRole("group", { name: "Period" }).getByRole("button", { name: periodName }).click();
  await page.getByTestId("period-sources").and(page.locator('[data-state="ready"]')).waitFor();
  const longest = [];
  for (let round = 0; round < ROUNDS; round++) {
    await page.waitForTimeout(300);
    await page.evaluate(() => (window.__longest = 0));
    await page.getByTestId("heat-map").getByRole("button").nth(-2 - round).click();
    await page.getByTestId("day-panel").waitFor();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    longest.push(await page.evaluate(() => window.__longest));
  }
  return median(longest);
}

async function measure(chromium, days, alsoDayClick = false) {
  return withBackend(
    (app) => fill(app, days),
    async (app) => {
      const times = [];
      for (let round = 0; round < ROUNDS; round++) {
        times.push(await withPage(chromium, (page) => timeToShown(page, app, "/stats", '[data-testid="period-sources"][data-state="ready"]', null)));
      }
      if (!alsoDayClick) return median(times);
      const year = await withPage(chromium, (page) => dayClick(page, app, "Year"));
      const month = await withPage(chromium, (page) => dayClick(page, app, "30 days"));
      return { open: median(times), year, month };
    },
  );
}

await withBrowser(async (chromium) => {
  console.log("activity: measuring a library without sessions (the baseline)…");
  const baseline = await measure(chromium, 0);
  console.log(`activity: measuring ${DAYS} days of sessions…`);
  const { open, year, month } = await measure(chromium, DAYS, true);
  report("activity screen, open to the year's heat map (five years of sessions)", open, baseline, "without sessions");
  report("a click on a day of the year's calendar, longest task", year, month, "on the 30 days' calendar");
});
