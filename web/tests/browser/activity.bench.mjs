// Benchmark of the activity screen (prints numbers, asserts nothing): five
// years of daily reading sessions; the time from opening /stats to the frame
// showing the year's figures. The baseline, measured the same way in the same
// run, is a library without any session.
//
//   node tests/browser/activity.bench.mjs
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { median, report, timeToShown, withBackend, withBrowser, withPage } from "./bench_support.mjs";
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

async function measure(chromium, days) {
  return withBackend(
    (app) => fill(app, days),
    async (app) => {
      const times = [];
      for (let round = 0; round < ROUNDS; round++) {
        times.push(await withPage(chromium, (page) => timeToShown(page, app, "/stats", '[data-testid="period-sources"][data-state="ready"]', null)));
      }
      return median(times);
    },
  );
}

await withBrowser(async (chromium) => {
  console.log("activity: measuring a library without sessions (the baseline)…");
  const baseline = await measure(chromium, 0);
  console.log(`activity: measuring ${DAYS} days of sessions…`);
  const full = await measure(chromium, DAYS);
  report("activity screen, open to the year's heat map (five years of sessions)", full, baseline, "without sessions");
});
