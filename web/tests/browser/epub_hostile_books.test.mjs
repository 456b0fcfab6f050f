// The e-book reader against books made to hurt it: whatever a section
// holds, the page neither crashes nor stops, and the rest of the book
// stays readable.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, waitFor } from "./reader_fixtures.mjs";

/** Whether some book frame's body text includes `text`. */
async function frameShows(page, text) {
  for (const frame of page.frames()) {
    if (frame === page.mainFrame()) continue;
    if (await frame.evaluate((t) => document.body?.textContent?.includes(t) ?? false, text).catch(() => false)) return true;
  }
  return false;
}

test("epub reader: a section nested thousands of levels deep shows its text without crashing the page; find reaches its bottom", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("nested");
  const levels = 3000;
  const book = buildEpub({
    title: `Nested ${tag}`,
    identifier: tag,
    toc: [
      { label: "Deep", href: "c1.xhtml" },
      { label: "After", href: "c2.xhtml" },
    ],
    sections: [
      { id: "c1", title: "Deep", body: `<h1>Deep</h1><p>${tag} above</p>` + "<div>".repeat(levels) + `${tag} at the bottom` + "</div>".repeat(levels) },
      { id: "c2", title: "After", body: `<h1>After</h1><p>${tag} next section</p>` },
    ],
  });
  const opened = await importInNotebook(app, "nested.epub", book);
  let crashed = false;
  page.on("crash", () => (crashed = true));
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await waitFor(async () => crashed || (await frameShows(page, `${tag} at the bottom`)), "the deep section's text");
  assert.equal(crashed, false, "the page crashed");
  // The match lies below the depth the section is shown at; its place must
  // be one the shown section has.
  await page.getByRole("button", { name: "Find in document" }).click();
  await page.getByLabel("Find in document…").fill(`${tag} at the bottom`);
  await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
  await page.getByRole("button", { name: /at the bottom/ }).click();
  await page.waitForTimeout(500);
  assert.deepEqual(pageErrors, []);
  await page.getByRole("tab", { name: "Contents" }).click();
  await page.getByRole("tabpanel", { name: "Contents" }).getByRole("button", { name: "After" }).click();
  await waitFor(async () => crashed || (await frameShows(page, `${tag} next section`)), "the section after it");
  assert.equal(crashed, false, "the page crashed");
});
