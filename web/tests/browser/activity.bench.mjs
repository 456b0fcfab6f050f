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
// Then a library of 20,000 books each read once in the year, against one of
// three: opening /stats to its list of sources, and a click on a metric
// button (which leaves the sources as they were) to the frame after it.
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

const MANY_BOOKS = 20_000;

/** `count` books, each with one session on one of the last 300 days. */
async function fillBooks(app, count) {
  const dir = mkdtempSync(join(tmpdir(), "stackmere-activity-books-"));
  try {
    const paths = [];
    for (let i = 0; i < count; i++) {
      const path = join(dir, `Book ${i}.pdf`);
      writeFileSync(path, pdfBytes({ text: `activity book ${i}` }));
      paths.push(path);
    }
    const documents = [];
    for (let i = 0; i < count; i += 200) {
      documents.push(...(await app.invoke("import_documents", { paths: paths.slice(i, i + 200) })).map((r) => r.document));
    }
    const now = Date.now();
    const pending = [];
    for (const [i, document] of documents.entries()) {
      const startedAt = now - (i % 300) * DAY_MS - 3_600_000;
      const activeMs = 60_000 * (1 + (i % 40));
      pending.push(app.invoke("record_reading_session", { documentId: document.id, startedAt, endedAt: startedAt + activeMs, activeMs, listenedMs: 0, pagesRead: 3 }));
      if (pending.length === 50) await Promise.all(pending.splice(0));
    }
    await Promise.all(pending);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Opening /stats to its sources, then the median of ten metric clicks,
 * each to the second frame after it. */
async function sourcesAndMetricClicks(chromium, books) {
  return withBackend(
    (app) => fillBooks(app, books),
    (app) =>
      withPage(chromium, async (page) => {
        const open = await timeToShown(page, app, "/stats", '[data-testid="period-sources"][data-state="ready"]', null);
        const clicks = [];
        const metrics = ["Pages", "Excerpts", "Reviews", "Minutes read", "Minutes listened"];
        for (let round = 0; round < 10; round++) {
          await page.waitForTimeout(200);
          const start = await page.evaluate(() => performance.now());
          await page.getByRole("group", { name: "Metric" }).getByRole("button", { name: metrics[round % 5], exact: true }).click();
          const shown = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now())))));
          clicks.push(shown - start);
        }
        return { open, click: median(clicks) };
      }),
  );
}

await withBrowser(async (chromium) => {
  console.log("activity: measuring a library without sessions (the baseline)…");
  const baseline = await measure(chromium, 0);
  console.log(`activity: measuring ${DAYS} days of sessions…`);
  const { open, year, month } = await measure(chromium, DAYS, true);
  report("activity screen, open to the year's heat map (five years of sessions)", open, baseline, "without sessions");
  report("a click on a day of the year's calendar, longest task", year, month, "on the 30 days' calendar");

  console.log(`activity: measuring 3 books, then ${MANY_BOOKS} books read in the year…`);
  const few = await sourcesAndMetricClicks(chromium, 3);
  const many = await sourcesAndMetricClicks(chromium, MANY_BOOKS);
  report(`activity screen, open to the year's sources (${MANY_BOOKS} books)`, many.open, few.open, "with 3 books");
  report(`a metric button to its frame (${MANY_BOOKS} books)`, many.click, few.click, "with 3 books");
});
