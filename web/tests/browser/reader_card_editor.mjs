// The card editor both readers open on an excerpt, checked the same way in
// each: where it opens, that its edits are stored, and that its delete is
// the workspace's, with the notice's Undo.
import assert from "node:assert/strict";
import { waitFor } from "./reader_fixtures.mjs";

export const cardEditor = (page) => page.getByRole("dialog", { name: "Edit card" });

const storedCard = async (app, notebook, id) => (await app.invoke("list_cards", { notebookId: notebook.id })).find((c) => c.id === id);

/** Waits for the editor and checks that it opened at `point`: its left
 * edge beside it, its top just below it, or its bottom just above it when
 * there is no room below. */
export async function editorOpensAt(page, point) {
  const editor = cardEditor(page);
  await editor.waitFor();
  const box = await editor.boundingBox();
  const where = `editor at ${JSON.stringify(box)}, point at ${JSON.stringify(point)}`;
  assert.ok(Math.abs(box.x - point.x) <= 24, where);
  const below = box.y >= point.y && box.y - point.y <= 24;
  const above = box.y + box.height <= point.y && point.y - (box.y + box.height) <= 24;
  assert.ok(below || above, where);
  // Drawn as the card editor everywhere, and over the page, not under it.
  const look = await editor.evaluate((element) => {
    const probe = document.createElement("div");
    probe.style.background = "var(--popover)";
    document.body.append(probe);
    const popover = getComputedStyle(probe).backgroundColor;
    probe.remove();
    const r = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    return {
      // The layout width: the opening animation scales the drawn box.
      width: element.offsetWidth,
      background: style.backgroundColor === popover,
      shadow: style.boxShadow !== "none",
      onTop: element.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)),
    };
  });
  assert.deepEqual(look, { width: 300, background: true, shadow: true, onTop: true });
  return editor;
}

/** Opens the editor on `card` with `open` (which answers the point the
 * editor belongs at), edits the card there, then deletes it and undoes the
 * deletion, with the notice's Undo or, when `undoKey`, with Ctrl+Z (the
 * reader-only view's undo); answers once the card is back. */
export async function editDeleteAndRestore(page, app, notebook, card, open, { undoKey = false } = {}) {
  let editor = await editorOpensAt(page, await open());
  assert.ok(await editor.getByText(card.excerptText).isVisible(), "the excerpt shows in the editor");
  await editor.getByRole("textbox", { name: "Card title" }).fill("Retitled in the reader");
  // Choosing a colour leaves the title field: the title is saved too.
  await editor.getByRole("button", { name: "green marker" }).click();
  await editor.getByRole("textbox", { name: "Note" }).fill("A note typed over the page");
  // Escape closes the editor and saves what is typed.
  await page.keyboard.press("Escape");
  await editor.waitFor({ state: "hidden" });
  const edited = await waitFor(async () => {
    const c = await storedCard(app, notebook, card.id);
    return c?.noteMd === "A note typed over the page" ? c : null;
  }, "the note stored");
  assert.equal(edited.displayTitle, "Retitled in the reader");
  assert.equal(edited.color, "green");

  // Opened again, it shows the stored card; its delete is undone from the notice.
  editor = await editorOpensAt(page, await open());
  assert.equal(await editor.getByRole("textbox", { name: "Card title" }).inputValue(), "Retitled in the reader");
  await editor.getByRole("button", { name: "Delete excerpt" }).click();
  await editor.waitFor({ state: "hidden" });
  await waitFor(async () => !(await storedCard(app, notebook, card.id)), "the card deleted");
  const notice = page.locator("[data-sonner-toast]").filter({ hasText: "Card deleted" });
  await notice.waitFor();
  if (undoKey) {
    assert.ok(await notice.getByText("Press Ctrl+Z to restore").isVisible());
    await page.keyboard.press("Control+z");
  } else await notice.getByRole("button", { name: "Undo" }).click();
  const back = await waitFor(() => storedCard(app, notebook, card.id), "the card restored");
  assert.equal(back.noteMd, "A note typed over the page");
}
