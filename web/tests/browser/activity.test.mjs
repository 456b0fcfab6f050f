// The activity screen and the reading goal against the real backend: a
// session recorded today shows in the figures, the goal set on the settings
// screen changes the streak's label, and a picked day shows its make-up;
// sessions at the limits the backend accepts show plain figures that stay
// inside their boxes.
import assert from "node:assert/strict";
import { startBackend, test } from "./harness.mjs";
import { fixtureDir, pdfBytes, uniqueText, writeFixture } from "./library_fixtures.mjs";
import { readForMinutes, startOfReadingDay } from "./study_fixtures.mjs";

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

/** What the activity screen shows wrongly: a number that is not plain digits,
 * and any figure, source line or bar outside the box drawn for it. */
function faultsShown(page) {
  return page.evaluate(() => {
    const found = (document.body.innerText.match(/Infinity|NaN|\de[+-]\d|-\d/g) ?? []).map((bad) => `shows ${bad}`);
    const inside = (el, box) => {
      const r = el.getBoundingClientRect();
      const b = box.getBoundingClientRect();
      return r.left >= b.left - 0.5 && r.right <= b.right + 0.5 && r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5;
    };
    // The extent of the text itself, which runs past its element when it
    // cannot wrap; text its element clips (a truncated title) is left out.
    const textOf = (el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return range;
    };
    for (const box of document.querySelectorAll('[data-testid="activity-figure"], aside'))
      for (const line of box.querySelectorAll("p, span, a"))
        if (getComputedStyle(line).overflowX === "visible" && !inside(textOf(line), box)) found.push(`out of its box: ${line.textContent}`);
    // Each weekday's label beside that weekday's row of cells.
    const [labelColumn, firstWeek] = document.querySelector('[data-testid="heat-map"]').children;
    const rows = [...firstWeek.children].slice(1);
    [...labelColumn.children].slice(1).forEach((label, row) => {
      const text = textOf(label).getBoundingClientRect();
      const cell = rows[row].getBoundingClientRect();
      const middle = (text.top + text.bottom) / 2;
      if (label.textContent && (middle < cell.top || middle > cell.bottom)) found.push(`${label.textContent} beside another row`);
    });
    const chart = document.querySelector('[data-testid="day-bars"]');
    for (const bar of chart.querySelectorAll("button")) if (!inside(bar, chart)) found.push(`bar out of the chart: ${bar.title}`);
    return found;
  });
}

test("activity: figures at the limits the commands accept stay plain numbers inside their boxes", async ({ page, app }) => {
  // A library of its own: these figures would swamp every other test's today.
  const own = await startBackend(app.binary);
  try {
    const paths = ["A", "B"].map((n) => writeFixture(fixtureDir(), `limits-${n}.pdf`, pdfBytes({ text: n })));
    const books = (await own.invoke("import_documents", { paths })).map((r) => r.document);
    // The largest time a JSON number from here carries below the 64-bit limit,
    // and the largest page count: two such slices a day are held by the
    // backend at its largest sums, and two such days overflowed the page's.
    const LONGEST = 2 ** 63 - 1024;
    const today = startOfReadingDay() + 60_000;
    const slice = (documentId, startedAt, endedAt = startedAt + 1) =>
      own.invoke("record_reading_session", { documentId, startedAt, endedAt, activeMs: LONGEST, listenedMs: LONGEST, pagesRead: Number.MAX_VALUE });
    for (const book of books) {
      await slice(book.id, today);
      await slice(book.id, today - 86_400_000, today - 5 * 86_400_000); // a clock that went backwards
    }
    await slice(books[0].id, -LONGEST, LONGEST); // a session across all of time, outside any period

    // The narrowest window that still shows the five figures in one row.
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.goto(own.pageUrl("/stats"));
    await page.getByTestId("period-sources").and(page.locator('[data-state="ready"]')).waitFor();
    const FOREVER = "2501999792 h 59 min";
    const figure = (label) => page.getByTestId("activity-figure").filter({ hasText: label }).textContent();
    assert.equal(await figure("Read today"), `Read today${FOREVER}100% of 30 min`);
    assert.equal(await figure("Read in 365 days"), `Read in 365 days${FOREVER}9007199254740991 p. · 2 active days`);
    assert.equal(await figure("Listened in 365 days"), `Listened in 365 days${FOREVER}real playback time`);
    const sources = await page.getByTestId("period-sources").locator("li").allTextContents();
    assert.deepEqual(sources, books.map((book) => `${book.title}${FOREVER} read · ${FOREVER} listened · 9007199254740991 p.`));
    assert.deepEqual(await faultsShown(page), []);

    await page.getByRole("group", { name: "Metric" }).getByRole("button", { name: "Pages" }).click();
    const todayBar = page.getByTestId("day-bars").getByRole("button").last();
    assert.match(await todayBar.getAttribute("title"), / — 9007199254740991 p\.$/);
    await todayBar.click();
    const panel = page.getByTestId("day-panel");
    await panel.getByText(/reviews$/).waitFor();
    assert.ok((await panel.textContent()).includes(`${FOREVER} reading · ${FOREVER} listened · 9007199254740991 pages · 0 excerpts · 0 reviews`));
    assert.deepEqual(await faultsShown(page), []);
  } finally {
    await own.stop();
  }
});
