// Find in a PDF of many pages that is already indexed, so that its page
// texts are read for the find itself: the first matches are listed while
// later pages are still unsearched, and the list grows to the whole answer.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildPdf, importInNotebook, waitFor } from "./reader_fixtures.mjs";

const PAGES = 1_500;

test("pdf reader: find in a long book lists its first match while later pages are still unsearched", async ({ page, app }) => {
  const tag = uniqueText("longfind");
  const lines = (n) => [`${tag} page ${n} of the long book`, n === 2 || n === PAGES ? "the rare quokka lives here" : "nothing to see"];
  const pages = Array.from({ length: PAGES }, (_, i) => ({ lines: lines(i + 1) }));
  const opened = await importInNotebook(app, "long-find.pdf", buildPdf({ pages }));
  // Indexed already: the reader extracts nothing on opening.
  await app.invoke("index_document_content", {
    documentId: opened.document.id,
    pages: pages.map((p, i) => ({ page: i + 1, text: p.lines.join(" ") })),
  });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.locator('[data-page-number="1"] .textLayer span').first().waitFor();

  // What the panel shows the moment its first result is listed.
  await page.evaluate(() => {
    window.__firstListed = null;
    const watch = new MutationObserver(() => {
      const first = document.querySelector('[aria-label="Reader sidebar"] li button');
      if (!first) return;
      window.__firstListed = {
        result: first.textContent,
        searching: document.querySelector('[aria-label="Searching"]') !== null,
        status: document.querySelector('[aria-label="Reader sidebar"] [role="status"]')?.textContent ?? null,
      };
      watch.disconnect();
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  await page.keyboard.press("Control+f");
  await page.getByRole("textbox", { name: "Find in document…" }).fill("quokka");
  await page.getByRole("status").filter({ hasText: "2 matches" }).waitFor();
  await waitFor(async () => !(await page.getByRole("img", { name: "Searching" }).isVisible()), "the search's end");

  const first = await page.evaluate(() => window.__firstListed);
  assert.deepEqual({ ...first, result: first?.result.match(/^p\.\d+/)?.[0] }, { result: "p.2", searching: true, status: "1 match" });
  const listed = await page.locator('[aria-label="Reader sidebar"] li button').allTextContents();
  assert.deepEqual(
    listed.map((text) => text.match(/^p\.\d+/)?.[0]),
    ["p.2", `p.${PAGES}`],
  );
  assert.ok(listed.every((text) => text.endsWith("quokka lives here")), JSON.stringify(listed));
});
