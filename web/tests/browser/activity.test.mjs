// The activity screen and the reading goal against the real backend: a
// session recorded today shows in the figures, the goal set on the settings
// screen changes the streak's label, and a picked day shows its make-up.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { fixtureDir, pdfBytes, uniqueText, writeFixture } from "./library_fixtures.mjs";
import { readForMinutes } from "./study_fixtures.mjs";

test("activity: today's reading, the goal from settings, and a day's make-up", async ({ page, app }) => {
  const name = uniqueText("activity");
  const path = writeFixture(fixtureDir(), "activity.pdf", pdfBytes({ text: name, title: name }));
  const [{ document }] = await app.invoke("import_documents", { paths: [path] });
  await readForMinutes(app, document.id, 25);

  await page.goto(app.pageUrl("/settings"));
  await page.getByRole("region", { name: "Daily reading goal" }).getByRole("button", { name: "20 min" }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.reading-goal")), '{"dailyMinutes":20}');

  await page.goto(app.pageUrl("/stats"));
  await page.getByTestId("period-sources").and(page.locator('[data-state="ready"]')).waitFor();
  const readToday = page.getByTestId("activity-figure").filter({ hasText: "Read today" });
  assert.match(await readToday.textContent(), /Read today\d+ min100% of 20 min/);
  const streak = page.getByTestId("activity-figure").filter({ hasText: "Days at goal" });
  assert.match(await streak.textContent(), /Days at goal1 dayin a row/);

  const today = page.getByTestId("day-bars").getByRole("button").last();
  await today.click();
  const panel = page.getByTestId("day-panel");
  await panel.getByText(/reviews$/).waitFor();
  assert.match(await panel.textContent(), /25 min reading/);
  await panel.getByRole("link", { name: document.title }).waitFor();
  await today.click();
  await page.getByTestId("period-sources").waitFor();
});
