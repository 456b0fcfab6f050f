// Leaving the e-book reader while it still reads the book for the search
// index: the work stops with the reader instead of running on through
// every section of a book nobody has open.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, waitFor } from "./reader_fixtures.mjs";

test("epub reader: leaving the book mid-indexing stops reading its sections; reopening indexes it", async ({ page, app, context }) => {
  const tag = uniqueText("leaving");
  const sectionCount = 400;
  const words = Array.from({ length: 300 }, (_, i) => `<p>${tag} word ${i} of a long section.</p>`).join("");
  const book = buildEpub({
    title: `Leaving ${tag}`,
    identifier: tag,
    toc: [{ label: "S0", href: "s0.xhtml" }],
    sections: Array.from({ length: sectionCount }, (_, i) => ({ id: `s${i}`, title: `S${i}`, body: `<h1>S${i}</h1>${words}` })),
  });
  const opened = await importInNotebook(app, "leaving.epub", book);
  // Every section read for the index is parsed in the page.
  await context.addInitScript(() => {
    window.__parsed = 0;
    const parse = DOMParser.prototype.parseFromString;
    DOMParser.prototype.parseFromString = function (...args) {
      window.__parsed++;
      return parse.apply(this, args);
    };
  });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.waitForFunction(() => {
    const next = document.querySelector('[data-testid="epub-reader"] button[aria-label="Next page"]');
    return next && !next.disabled;
  });
  await page.getByRole("button", { name: "Back to library" }).click();
  await page.waitForURL(/\/library/);
  // What was already asked for may still end; nothing new starts.
  await page.waitForTimeout(300);
  const left = await page.evaluate(() => window.__parsed);
  await page.waitForTimeout(1500);
  const later = await page.evaluate(() => window.__parsed);
  assert.ok(later - left < 10, `${later - left} sections were parsed after the reader closed`);
  assert.equal(await app.invoke("is_document_indexed", { documentId: opened.document.id }), false);

  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  // 400 sections are read, cleaned and parsed one by one: under a loaded
  // machine that alone can take most of the default wait.
  await waitFor(() => app.invoke("is_document_indexed", { documentId: opened.document.id }), "the book indexed at its next opening", {
    seconds: 60,
  });
});
