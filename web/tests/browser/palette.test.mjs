// The command palette over a library of hundreds of documents: it mounts
// only the rows near its view, yet every document stays one item away by
// keyboard and by its filter.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { eventually, test } from "./harness.mjs";
import { pdfBytes, uniqueText } from "./library_fixtures.mjs";

const DOCUMENTS = 500;
// No other title of the run holds it, so typing it alone filters to one.
const RARE = "Ǿ";

/** Imports `count` documents; the first one's title starts with RARE. */
async function importDocuments(app, count) {
  const folder = mkdtempSync(join(tmpdir(), "stackmere-palette-"));
  const label = uniqueText("Palette shelf").replace(/[^\w -]/g, "");
  try {
    for (let start = 0; start < count; start += 100) {
      const paths = [];
      for (let i = start; i < Math.min(count, start + 100); i++) {
        const path = join(folder, `${i === 0 ? RARE + " " : ""}${label} ${i}.pdf`);
        writeFileSync(path, pdfBytes({ text: `palette ${i}` }));
        paths.push(path);
      }
      await app.invoke("import_documents", { paths });
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The selected option as the input names it, and whether it is in view. */
const activeOption = (page) =>
  page.evaluate(() => {
    const input = document.querySelector('[data-testid="command-palette"] input');
    const option = document.getElementById(input?.getAttribute("aria-activedescendant") ?? "");
    const list = document.querySelector('[data-testid="command-palette"] [role="listbox"]');
    if (!option || !list) return null;
    const shown = option.getBoundingClientRect();
    const view = list.getBoundingClientRect();
    return {
      role: option.getAttribute("role"),
      selected: option.getAttribute("aria-selected"),
      text: option.textContent,
      inView: shown.top >= view.top && shown.bottom <= view.bottom,
    };
  });

test("the palette mounts a window of its items, and reaches the last document by keyboard and a rare one by typing", async ({ page, app }) => {
  await importDocuments(app, DOCUMENTS);
  const documents = await app.invoke("list_documents", {});
  const last = documents[documents.length - 1];
  const rare = documents.find((document) => document.title.startsWith(RARE));
  assert.ok(rare, "the rare title was imported");

  await page.goto(app.pageUrl("/settings"));
  await page.getByRole("heading", { name: "Settings" }).first().waitFor();
  await page.keyboard.press("Control+k");
  const palette = page.getByRole("dialog", { name: "Command palette" });
  await palette.getByRole("option", { name: "Library" }).waitFor();
  await eventually(
    () => palette.locator('[role="listbox"]').evaluate((list) => list.scrollHeight),
    (height) => height > DOCUMENTS * 30,
    "the list is as long as the library",
  );
  const mounted = await palette.getByRole("option").count();
  assert.ok(mounted < 100, `only the rows near the view are mounted, not ${mounted}`);

  // End selects the last theme; four steps up pass the help item and the
  // themes to the last document.
  await page.keyboard.press("End");
  assert.deepEqual(await activeOption(page), { role: "option", selected: "true", text: "Follow system", inView: true });
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowUp");
  const atLast = await activeOption(page);
  assert.ok(atLast?.text?.startsWith(last.title), `the last document is selected: ${JSON.stringify(atLast)}`);
  assert.equal(atLast.inView, true);
  // Past the first item the selection wraps around to the last.
  await page.keyboard.press("Home");
  await page.keyboard.press("ArrowUp");
  assert.equal((await activeOption(page))?.text, "Follow system");

  // One character filters all the items, mounted or not.
  await palette.getByPlaceholder("Search cards, jump anywhere…").pressSequentially(RARE);
  await eventually(() => palette.getByRole("option").allTextContents(), (texts) => texts.length === 1, "one item left");
  assert.ok((await activeOption(page))?.text?.startsWith(rare.title));
  await page.keyboard.press("Enter");
  await palette.waitFor({ state: "hidden" });
  const notebook = await app.invoke("resolve_document_notebook", { documentId: rare.id });
  await page.waitForURL((url) => url.pathname === `/notebook/${notebook.id}` && url.searchParams.get("doc") === rare.id);
});
