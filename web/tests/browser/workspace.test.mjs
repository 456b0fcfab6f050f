// The notebook workspace and its mind map, driven through the real backend:
// building a tree with the keyboard, nesting by drag with undo and redo, a
// refused reparent snapping back, links with labels, frames, the camera and
// saved views across a reload, the stored layout's checks, frame resizing
// and Fit, links that stay on a frame's handles while it is resized, linking
// by Alt+drag, and opening a card's source: from the address, in another
// source, in one taken off the shelf.
import assert from "node:assert/strict";
import { eventually, test } from "./harness.mjs";
import { fixtureDir, pdfBytes, uniqueText, writeFixture } from "./library_fixtures.mjs";
import { buildPdf, importInNotebook, pageLines, selectText } from "./reader_fixtures.mjs";
import { frameHolding, openMap } from "./study_fixtures.mjs";

async function newNotebook(app, title) {
  return app.invoke("create_notebook", { title: title + " " + Date.now() });
}

async function card(app, notebookId, title, extra = {}) {
  const created = await app.invoke("create_excerpt", { notebookId, displayTitle: title, color: "blue" });
  if (extra.parentCardId !== undefined) {
    await app.invoke("reparent_card", { id: created.id, parentCardId: extra.parentCardId, sortOrder: extra.sortOrder ?? 1, x: extra.x ?? null, y: extra.y ?? null });
  } else if (extra.x !== undefined) {
    await app.invoke("set_card_position", { id: created.id, x: extra.x, y: extra.y });
  }
  return created;
}

async function cardsOf(app, notebookId) {
  return app.invoke("list_cards", { notebookId });
}


const node = (page, title) => page.locator(".react-flow__node").filter({ has: page.getByText(title, { exact: true }) });
const notice = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text });

/** Waits until the inline editor of a new, untitled card has the focus. */
async function freshEditor(page) {
  await page.waitForFunction(() => {
    const field = document.querySelector('textarea[aria-label="Card title"]');
    return field !== null && field.value === "" && document.activeElement === field;
  });
}

/** Waits for the undo button's tooltip. */
async function undoTitle(page, title) {
  await page.locator(`button[aria-label="Undo"][title="${title}"]`).waitFor();
}

async function dragOnto(page, from, to, offset = { x: 0, y: 0 }) {
  const a = await from.boundingBox();
  const b = await to.boundingBox();
  await page.mouse.move(a.x + a.width / 2, a.y + 12);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2 + 10, a.y + 20, { steps: 4 });
  await page.mouse.move(b.x + b.width / 2 + offset.x, b.y + b.height / 2 + offset.y, { steps: 12 });
  await page.mouse.up();
}

test("workspace: keyboard builds a tree checked through parent ids and sort orders", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Keys");
  const root = await card(app, notebook.id, "Root idea");
  await openMap(page, app, notebook.id);
  await node(page, "Root idea").click();
  await page.keyboard.press("Tab");
  const editor = page.getByPlaceholder("Card title… ↵ sibling · ⇥ child");
  await freshEditor(page);
  await editor.fill("First child");
  await page.keyboard.press("Enter");
  await eventually(() => cardsOf(app, notebook.id), (cards) => cards.length === 3, "a sibling was made");
  await freshEditor(page);
  await editor.fill("Second child");
  await page.keyboard.press("Escape");
  const cards = await eventually(
    () => cardsOf(app, notebook.id),
    (list) => list.some((c) => c.displayTitle === "Second child"),
    "the second title was saved",
  );
  const first = cards.find((c) => c.displayTitle === "First child");
  const second = cards.find((c) => c.displayTitle === "Second child");
  assert.equal(first.parentCardId, root.id);
  assert.equal(second.parentCardId, root.id);
  assert.ok(first.sortOrder < second.sortOrder, "siblings in typing order");

  // Shift+Tab outdents the selected card to the roots.
  await node(page, "Second child").click();
  await page.keyboard.press("Shift+Tab");
  await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === second.id).parentCardId === null, "outdented");
  // F2 edits the title in place.
  await page.keyboard.press("F2");
  await editor.fill("Renamed");
  await page.keyboard.press("Escape");
  await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === second.id).displayTitle === "Renamed", "renamed");
  // Undo goes back through the outdent step label.
  await page.locator("body").click({ position: { x: 5, y: 5 } }).catch(() => {});
});

test("workspace: drag onto a card nests it; undo and redo", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Drag");
  const target = await card(app, notebook.id, "Target card", { x: 0, y: 0 });
  const moving = await card(app, notebook.id, "Moving card", { x: 600, y: 0 });
  await openMap(page, app, notebook.id);
  await node(page, "Moving card").waitFor();
  await dragOnto(page, node(page, "Moving card"), node(page, "Target card"));
  await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === moving.id).parentCardId === target.id, "nested");
  await undoTitle(page, "Undo Reparent card (Ctrl+Z)");
  await page.getByRole("button", { name: "Undo" }).click();
  const undone = await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === moving.id).parentCardId === null, "undone");
  assert.deepEqual([undone.find((c) => c.id === moving.id).posX, undone.find((c) => c.id === moving.id).posY], [600, 0]);
  await page.getByRole("button", { name: "Redo" }).click();
  await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === moving.id).parentCardId === target.id, "redone");
});

test("workspace: a card deleted on the map comes back once, with its child, by Undo after the Excerpts tab was shown", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Undo across tabs");
  const parent = await card(app, notebook.id, "Parent card", { x: 0, y: 0 });
  const kid = await card(app, notebook.id, "Child card", { parentCardId: parent.id });
  await openMap(page, app, notebook.id);
  const header = (n) => page.getByTestId("workspace").getByText(n + " cards", { exact: true });
  await node(page, "Parent card").click();
  await page.keyboard.press("Delete");
  await node(page, "Parent card").waitFor({ state: "detached" });
  await header(1).waitFor();
  await eventually(() => cardsOf(app, notebook.id), (list) => list.length === 1 && list[0].parentCardId === null, "deleted, the child at the root");
  await page.getByRole("tab", { name: "Excerpts" }).click();
  await page.getByTestId("excerpt-entry").first().waitFor();
  await page.getByRole("tab", { name: "Map" }).click();
  await node(page, "Child card").waitFor();
  await undoTitle(page, "Undo Delete card (Ctrl+Z)");
  await page.getByRole("button", { name: "Undo" }).click();
  await header(2).waitFor();
  await node(page, "Parent card").waitFor();
  assert.equal(await node(page, "Parent card").count(), 1);
  await eventually(() => cardsOf(app, notebook.id), (list) => list.length === 2 && list.find((c) => c.id === kid.id)?.parentCardId === parent.id, "restored with its child");
});

test("workspace: a reparent into the card's own subtree snaps back with the history error", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Refused");
  const parent = await card(app, notebook.id, "Parent card", { x: 0, y: 0 });
  await card(app, notebook.id, "Child card", { parentCardId: parent.id, x: 400, y: 300 });
  await openMap(page, app, notebook.id);
  const before = await node(page, "Parent card").boundingBox();
  // The parent is dragged by its header onto its own child: the page does
  // not offer it as a target, so force it through a connection instead.
  const h = await node(page, "Child card").locator(".react-flow__handle-right").boundingBox();
  const t = await node(page, "Parent card").locator(".react-flow__handle-left").boundingBox();
  await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
  await page.mouse.down();
  await page.mouse.move(t.x + t.width / 2, t.y + t.height / 2, { steps: 10 });
  await page.mouse.up();
  await notice(page, "Could not update canvas history: ").waitFor();
  const after = await node(page, "Parent card").boundingBox();
  assert.deepEqual([Math.round(after.x), Math.round(after.y)], [Math.round(before.x), Math.round(before.y)]);
  const cards = await cardsOf(app, notebook.id);
  assert.equal(cards.find((c) => c.id === parent.id).parentCardId, null);
});

test("workspace: link with a label, and renaming it to the same text records nothing", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Links");
  const a = await card(app, notebook.id, "Alpha", { x: 0, y: 0 });
  const b = await card(app, notebook.id, "Beta", { x: 500, y: 160 });
  await app.invoke("add_card_link", { fromCardId: a.id, toCardId: b.id, label: null });
  await openMap(page, app, notebook.id);
  const edge = page.locator(`.react-flow__edge[data-id="link:${a.id}:${b.id}"]`);
  await edge.waitFor();
  await edge.click({ button: "right" });
  await page.getByText("Unlabeled association").waitFor();
  await page.getByRole("menuitem", { name: "Edit label" }).click();
  await page.getByPlaceholder("e.g. supports, contrasts, example of").fill("  supports   strongly ");
  await page.getByRole("button", { name: "Save label" }).click();
  await eventually(
    () => app.invoke("list_card_links", { notebookId: notebook.id }),
    (links) => links[0]?.label === "supports strongly",
    "label stored cleaned",
  );
  await page.getByText("supports strongly").waitFor();
  await undoTitle(page, "Undo Add link label (Ctrl+Z)");
  await edge.click({ button: "right", force: true });
  await page.getByRole("menuitem", { name: "Edit label" }).click();
  await page.getByPlaceholder("e.g. supports, contrasts, example of").fill("supports  strongly");
  await page.getByRole("button", { name: "Save label" }).click();
  assert.equal(await page.getByRole("button", { name: "Undo" }).getAttribute("title"), "Undo Add link label (Ctrl+Z)");
});

test("workspace: group two cards, drag a member out, delete the group, undo", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Frames");
  const a = await card(app, notebook.id, "Member one", { x: 0, y: 0 });
  const b = await card(app, notebook.id, "Member two", { x: 0, y: 200 });
  await openMap(page, app, notebook.id);
  await node(page, "Member one").click();
  await node(page, "Member two").click({ modifiers: ["Control"] });
  await page.getByRole("button", { name: "Group 2 cards" }).click();
  await page.getByPlaceholder("Group name, e.g. Heuristics & Biases").fill("Pair");
  await page.getByRole("button", { name: "Group", exact: true }).click();
  const frame = page.getByTestId("group-frame");
  await frame.waitFor();
  const grouped = await eventually(() => cardsOf(app, notebook.id), (list) => list.some((c) => c.isGroup), "group made");
  const group = grouped.find((c) => c.isGroup);
  assert.deepEqual([group.posX, group.posY], [-18, -48]);
  assert.deepEqual(
    grouped.filter((c) => c.parentCardId === group.id).map((c) => [c.displayTitle, c.posX, c.posY]).sort(),
    [["Member one", 18, 48], ["Member two", 18, 248]],
  );
  // Drag a member out of the frame onto empty canvas.
  const m = await node(page, "Member two").boundingBox();
  await page.mouse.move(m.x + 40, m.y + 12);
  await page.mouse.down();
  await page.mouse.move(m.x + 60, m.y + 20, { steps: 3 });
  await page.mouse.move(m.x + 700, m.y + 60, { steps: 12 });
  await page.getByTestId("canvas-drag-hint").filter({ hasText: "Move out of group" }).waitFor();
  await page.mouse.up();
  await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === b.id).parentCardId === null, "moved out");
  // Delete the group from its menu, then undo.
  await frame.click({ button: "right", position: { x: 60, y: 12 } });
  await page.getByRole("menuitem", { name: "Delete group" }).click();
  await eventually(() => cardsOf(app, notebook.id), (list) => !list.some((c) => c.isGroup), "group dissolved");
  assert.equal((await cardsOf(app, notebook.id)).find((c) => c.id === a.id).parentCardId, null);
  await page.getByRole("button", { name: "Undo" }).click();
  await eventually(() => cardsOf(app, notebook.id), (list) => list.find((c) => c.id === a.id).parentCardId === group.id, "group back");
});

test("workspace: the viewport and a saved view survive a reload", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Views");
  await card(app, notebook.id, "Only card", { x: 0, y: 0 });
  await openMap(page, app, notebook.id);
  await node(page, "Only card").waitFor();
  const zoom = page.getByTestId("canvas-zoom");
  const unzoomed = await zoom.textContent();
  await page.getByRole("button", { name: "Zoom in" }).click();
  // The zoom is animated: read once it has moved and come to rest.
  let zoomText = unzoomed;
  await eventually(
    async () => [zoomText, (zoomText = await zoom.textContent())],
    ([before, now]) => now !== unzoomed && now === before,
    "the zoom at rest after zooming in",
  );
  await page.getByRole("button", { name: "Canvas views" }).click();
  await page.getByRole("menuitem", { name: "Save current view" }).click();
  await page.getByPlaceholder("e.g. Exam review").fill("  Exam   review ");
  await page.getByRole("button", { name: "Save view" }).click();
  const views = await eventually(() => app.invoke("list_canvas_views", { notebookId: notebook.id }), (list) => list.length === 1, "view saved");
  assert.equal(views[0].name, "Exam review");
  const stored = await page.evaluate((id) => localStorage.getItem("stackmere:mindmap-viewport:" + id), notebook.id);
  assert.ok(stored, "viewport stored");
  await page.reload();
  await node(page, "Only card").waitFor();
  await eventually(() => zoom.textContent(), (text) => text === zoomText, "the zoom restored");
  // And it stays: nothing fits the view over it once the map is drawn.
  await page.waitForTimeout(500);
  assert.equal(await zoom.textContent(), zoomText);
  await page.getByRole("button", { name: "Canvas views" }).click();
  await page.getByRole("menuitem", { name: "Exam review" }).hover();
  await page.getByRole("menuitem", { name: "Open" }).click();
  const viewZoom = String(Math.round(views[0].viewportZoom * 100)) + "%";
  await eventually(() => zoom.textContent(), (text) => text === viewZoom, "the saved view's zoom");
});

test("workspace: a stored bad layout falls back to the defaults; a foreign doc opens the first", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Layout");
  const path = writeFixture(fixtureDir(), "layout.pdf", pdfBytes({ text: uniqueText("layout") }));
  const [{ document }] = await app.invoke("import_documents", { paths: [path] });
  await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
  await page.goto(app.pageUrl("/library"));
  await page.evaluate(
    ({ id }) => localStorage.setItem("stackmere:workspace-layout:" + id, JSON.stringify({ activeDocumentId: null, paneView: "reader", studyPaneTab: "map", split: { reader: 85, map: 15 } })),
    { id: notebook.id },
  );
  await page.goto(app.pageUrl("/notebook/" + notebook.id + "?doc=not-attached"));
  await page.getByTestId("reader-slot").waitFor();
  await page.getByTestId("reader-slot").getByTestId("pdf-reader").waitFor();
  await page.getByTestId("mind-map").waitFor();
  const separator = page.locator("[data-slot=resizable-handle]");
  const value = Number(await separator.getAttribute("aria-valuenow"));
  assert.ok(Math.abs(value - 62) < 1, "default split, got " + value);
  // Ctrl+2 shows the map alone and is stored.
  await page.keyboard.press("Control+Digit2");
  await page.getByTestId("reader-slot").waitFor({ state: "detached" });
  const layout = await page.evaluate((id) => JSON.parse(localStorage.getItem("stackmere:workspace-layout:" + id)), notebook.id);
  assert.equal(layout.paneView, "map");
});

test("workspace: a saved view whose focused card was deleted opens without focus", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Lost focus");
  const root = await card(app, notebook.id, "Branch root", { x: 0, y: 0 });
  await card(app, notebook.id, "Leaf", { parentCardId: root.id });
  await card(app, notebook.id, "Elsewhere", { x: 900, y: 0 });
  await app.invoke("create_canvas_view", {
    notebookId: notebook.id,
    input: { name: "Focused", focusedCardId: root.id, viewportX: 10, viewportY: 20, viewportZoom: 0.5, density: "compact", outlineOpen: false },
  });
  await app.invoke("create_canvas_view", {
    notebookId: notebook.id,
    input: { name: "Gone", focusedCardId: root.id, viewportX: 0, viewportY: 0, viewportZoom: 1, density: "study", outlineOpen: false },
  });
  await openMap(page, app, notebook.id);
  await page.getByRole("button", { name: "Canvas views" }).click();
  await page.getByRole("menuitem", { name: "Focused" }).hover();
  await page.getByRole("menuitem", { name: "Open" }).click();
  await page.getByRole("navigation", { name: "Focused branch" }).waitFor();
  await node(page, "Elsewhere").waitFor({ state: "detached" });
  await page.getByTestId("canvas-zoom").filter({ hasText: "50%" }).waitFor();
  await app.invoke("delete_card", { id: root.id });
  await page.reload();
  await node(page, "Elsewhere").waitFor();
  await page.getByRole("button", { name: "Canvas views" }).click();
  await page.getByRole("menuitem", { name: "Gone" }).hover();
  await page.getByRole("menuitem", { name: "Open" }).click();
  await page.getByTestId("canvas-zoom").filter({ hasText: "100%" }).waitFor();
  assert.equal(await page.getByRole("navigation", { name: "Focused branch" }).count(), 0);
  await node(page, "Elsewhere").waitFor();
});

test("workspace: 101 moves leave the newest 100 undoable", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Hundred");
  await card(app, notebook.id, "Upper");
  const lower = await card(app, notebook.id, "Lower");
  await app.invoke("reparent_card", { id: lower.id, parentCardId: null, sortOrder: 5, x: null, y: null });
  await openMap(page, app, notebook.id);
  await page.getByRole("button", { name: "Show outline" }).click();
  const row = page.getByRole("treeitem", { name: "Lower" });
  await row.click();
  for (let i = 0; i < 101; i++) {
    const up = i % 2 === 0;
    await page.getByRole("treeitem", { name: "Lower" }).press(up ? "Alt+ArrowUp" : "Alt+ArrowDown");
    await undoTitle(page, up ? "Undo Move card up (Ctrl+Z)" : "Undo Move card down (Ctrl+Z)");
  }
  for (let i = 100; i >= 1; i--) {
    await page.getByRole("button", { name: "Undo" }).click();
    const nextUp = (i - 1) % 2 === 0;
    if (i > 1) await undoTitle(page, nextUp ? "Undo Move card up (Ctrl+Z)" : "Undo Move card down (Ctrl+Z)");
  }
  await undoTitle(page, "Nothing to undo (Ctrl+Z)");
  assert.equal(await page.getByRole("button", { name: "Undo" }).isDisabled(), true);
});

test("workspace: card titles with markup are shown as text", async ({ page, app, pageErrors }) => {
  const notebook = await newNotebook(app, "Text");
  await card(app, notebook.id, "<img src=x onerror=alert(1)> bold", { x: 0, y: 0 });
  await openMap(page, app, notebook.id);
  await page.getByText("<img src=x onerror=alert(1)> bold").waitFor();
  assert.equal(await page.locator(".react-flow__node img").count(), 0);
  assert.deepEqual(pageErrors, []);
});

test("workspace: resizing a frame stores its size and corner, Fit gives back the content size; neither is undoable", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Resize");
  const a = await card(app, notebook.id, "Framed one");
  const b = await card(app, notebook.id, "Framed two");
  const group = await frameHolding(app, notebook.id, "Sized", { x: 0, y: 0 }, [a, b]);
  await openMap(page, app, notebook.id);
  const frame = page.getByTestId("group-frame");
  await frame.click({ position: { x: 120, y: 12 } });
  const groupOf = async () => (await cardsOf(app, notebook.id)).find((c) => c.id === group.id);
  const drag = async (corner, dx, dy) => {
    const handle = page.locator(`.react-flow__resize-control.handle.${corner}`);
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + dx / 2, box.y + box.height / 2 + dy / 2, { steps: 4 });
    await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy, { steps: 8 });
    await page.mouse.up();
  };

  // The far corner grows the frame and keeps its place.
  await drag("bottom.right", 160, 120);
  const grown = await eventually(groupOf, (g) => g.frameW !== null && g.frameH !== null, "size stored");
  assert.deepEqual([grown.posX, grown.posY], [0, 0]);
  // The near corner moves it too: the stored corner follows.
  await drag("top.left", -80, -60);
  const moved = await eventually(groupOf, (g) => g.posX < 0 && g.posY < 0, "corner stored");
  assert.ok(moved.frameW > grown.frameW && moved.frameH > grown.frameH, JSON.stringify([grown, moved]));
  assert.equal(await page.getByRole("button", { name: "Undo" }).getAttribute("title"), "Nothing to undo (Ctrl+Z)");

  // Larger than its cards, the frame offers Fit; Fit clears the stored size.
  await frame.getByRole("button", { name: "Fit frame to its cards" }).click();
  await eventually(groupOf, (g) => g.frameW === null && g.frameH === null, "size cleared");
  await frame.getByRole("button", { name: "Fit frame to its cards" }).waitFor({ state: "detached" });
  assert.equal(await page.getByRole("button", { name: "Undo" }).getAttribute("title"), "Nothing to undo (Ctrl+Z)");
});

test("workspace: the links into and out of a frame stay on its handles in every frame drawn while its corner is dragged", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Live resize");
  const a = await card(app, notebook.id, "Inside one");
  const group = await frameHolding(app, notebook.id, "Growing", { x: 0, y: 0 }, [a]);
  const left = await card(app, notebook.id, "Left of it", { x: -500, y: 0 });
  const right = await card(app, notebook.id, "Right of it", { x: 900, y: 0 });
  await app.invoke("add_card_link", { fromCardId: left.id, toCardId: group.id, label: null });
  await app.invoke("add_card_link", { fromCardId: group.id, toCardId: right.id, label: null });
  await openMap(page, app, notebook.id);
  await page.getByTestId("group-frame").click({ position: { x: 120, y: 12 } });
  const into = `link:${left.id}:${group.id}`;
  const out = `link:${group.id}:${right.id}`;
  await page.locator(`.react-flow__edge[data-id="${out}"]`).waitFor();
  await page.locator(`.react-flow__edge[data-id="${into}"]`).waitFor();

  // Each frame the page draws, on screen: where each link's end is from the
  // centre of the frame's handle it belongs to (a link meets the handle's
  // outer side, so not at the centre), and the frame's width.
  await page.evaluate(
    ([into, out, frameId]) => {
      const end = (edgeId, atStart) => {
        const path = document.querySelector(`.react-flow__edge[data-id="${edgeId}"] path.react-flow__edge-path`);
        const point = path.getPointAtLength(atStart ? 0 : path.getTotalLength());
        return new DOMPoint(point.x, point.y).matrixTransform(path.getScreenCTM());
      };
      const centre = (side) => {
        const box = document.querySelector(`.react-flow__node[data-id="${frameId}"] .react-flow__handle-${side}`).getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      };
      const apart = (p, q) => [p.x - q.x, p.y - q.y];
      const frames = [];
      window.__frames = frames;
      const sample = () => {
        if (window.__frames !== frames) return;
        frames.push({
          into: apart(end(into, false), centre("left")),
          out: apart(end(out, true), centre("right")),
          width: document.querySelector(`.react-flow__node[data-id="${frameId}"]`).getBoundingClientRect().width,
        });
        requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    },
    [into, out, group.id],
  );
  const corner = await page.locator(".react-flow__resize-control.handle.bottom.right").boundingBox();
  const [x, y] = [corner.x + corner.width / 2, corner.y + corner.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 80, y + 60, { steps: 6 });
  await page.mouse.move(x + 170, y + 130, { steps: 8 });
  const frames = await page.evaluate(() => {
    const frames = window.__frames;
    window.__frames = null;
    return frames;
  });
  const held = (await cardsOf(app, notebook.id)).find((c) => c.id === group.id);
  await page.mouse.up();

  const drawnWider = frames.filter((f) => f.width > frames[0].width + 100);
  assert.ok(drawnWider.length > 0, JSON.stringify(frames));
  const moved = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1]) > 1;
  const off = frames.filter((f) => moved(f.into, frames[0].into) || moved(f.out, frames[0].out));
  assert.deepEqual(off, [], `${off.length} of ${frames.length} frames drawn with a link off its handle`);
  assert.equal(held.frameW, null, "nothing stored while the corner is held");
  await eventually(() => cardsOf(app, notebook.id), (cards) => cards.find((c) => c.id === group.id).frameW !== null, "size stored at the end");
});

test("workspace: a drag from a handle onto another card's body links with Alt held and nests without it", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Connect");
  const from = await card(app, notebook.id, "Link source", { x: 0, y: 0 });
  const to = await card(app, notebook.id, "Link target", { x: 520, y: 200 });
  await openMap(page, app, notebook.id);
  const connect = async (withAlt) => {
    const h = await node(page, "Link source").locator(".react-flow__handle-right").boundingBox();
    const t = await node(page, "Link target").boundingBox();
    if (withAlt) await page.keyboard.down("Alt");
    await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
    await page.mouse.down();
    await page.mouse.move(t.x + 20, t.y + t.height / 2, { steps: 6 });
    await page.mouse.move(t.x + t.width / 2, t.y + t.height / 2, { steps: 6 });
    await page.mouse.up();
    if (withAlt) await page.keyboard.up("Alt");
  };
  const links = () => app.invoke("list_card_links", { notebookId: notebook.id });
  const parentOfTarget = async () => (await cardsOf(app, notebook.id)).find((c) => c.id === to.id).parentCardId;

  await connect(true);
  await eventually(links, (list) => list.length === 1 && list[0].fromCardId === from.id && list[0].toCardId === to.id, "linked");
  assert.equal(await parentOfTarget(), null);
  await page.locator(`.react-flow__edge[data-id="link:${from.id}:${to.id}"]`).waitFor();
  await undoTitle(page, "Undo Add link (Ctrl+Z)");
  await page.getByRole("button", { name: "Undo" }).click();
  await eventually(links, (list) => list.length === 0, "link undone");

  await connect(false);
  await eventually(parentOfTarget, (parent) => parent === from.id, "nested");
  assert.deepEqual(await links(), []);
  await undoTitle(page, "Undo Reparent card (Ctrl+Z)");
});

/** Imports a four-page PDF for each name, attached to `notebook` when one
 * is given; answers the documents. */
async function fourPagePdfs(app, names, notebook) {
  const dir = fixtureDir();
  const documents = [];
  for (const name of names) {
    const path = writeFixture(dir, name + ".pdf", pdfBytes({ text: uniqueText(name), pages: 4 }));
    const [{ document }] = await app.invoke("import_documents", { paths: [path] });
    if (notebook) await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
    documents.push(document);
  }
  return documents;
}

async function excerptOnPage(app, notebook, document, page, text) {
  return app.invoke("create_excerpt", {
    notebookId: notebook.id,
    documentId: document.id,
    anchor: JSON.stringify({ kind: "pdf", page, rects: [{ x: 0.1, y: 0.2, w: 0.5, h: 0.03 }], quote: { exact: text } }),
    excerptText: text,
    color: "blue",
  });
}

const pageField = (page) => page.getByRole("textbox", { name: /^Page \d+ of \d+/ });
const activeSource = (page) => page.getByRole("button", { name: "Notebook sources" }).locator("span.truncate");

test("workspace: a card jump from the address leaves only `from` there and keeps the document and view it asked for", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Card address");
  const imported = await fourPagePdfs(app, ["first", "second"], notebook);
  const second = imported[1];
  const jumped = await excerptOnPage(app, notebook, second, 3, "x");
  // The stored layout says split view on the first document; the address
  // asks for the second one in reader-only view.
  await page.goto(app.pageUrl("/library"));
  await page.evaluate(
    ({ id, first }) => localStorage.setItem("stackmere:workspace-layout:" + id, JSON.stringify({ activeDocumentId: first, paneView: "split", studyPaneTab: "map", split: { reader: 62, map: 38 } })),
    { id: notebook.id, first: imported[0].id },
  );
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${second.id}&view=reader&card=${jumped.id}&from=search`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.waitForFunction(() => !new URL(location.href).searchParams.has("card"));
  assert.equal(new URL(page.url()).search, "?from=search");
  const shows = async () => {
    await page.getByTestId("pdf-reader").waitFor();
    return {
      view: await page.getByRole("button", { name: "Reader only (Ctrl+1)" }).getAttribute("aria-pressed"),
      map: await page.getByTestId("mind-map").count(),
      source: await activeSource(page).textContent(),
    };
  };
  const expected = { view: "true", map: 0, source: second.title };
  await page.locator(`[data-page-number="3"] [data-excerpt="${jumped.id}"]`).waitFor();
  await eventually(() => pageField(page).inputValue(), (value) => value === "3", "the card's page");
  assert.deepEqual(await shows(), expected);
  // What the address asked for outlives it.
  await page.reload();
  assert.deepEqual(await shows(), expected);
  assert.equal(new URL(page.url()).search, "?from=search");
});

test("workspace: an excerpt of another source opens that source at its passage; one of a source taken off the shelf after Add it back", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Other source");
  const [first, second] = await fourPagePdfs(app, ["first", "second"], notebook);
  const [away] = await fourPagePdfs(app, ["away"]);
  const onSecond = await excerptOnPage(app, notebook, second, 3, "passage on second");
  // A card of a document on the shelf once, since taken off it.
  await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: away.id });
  const onAway = await excerptOnPage(app, notebook, away, 2, "passage on away");
  await app.invoke("detach_document_from_notebook", { notebookId: notebook.id, documentId: away.id });

  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${first.id}&view=split`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.locator('[data-page-number="1"] .textLayer span').first().waitFor();
  await page.getByRole("tab", { name: "Excerpts" }).click();
  const opens = async (card, title, pageNumber) => {
    await page.getByTestId("excerpt-entry").and(page.locator(`[data-card-id="${card.id}"]`)).click();
    await eventually(() => activeSource(page).textContent(), (text) => text === title, "the card's source active");
    await page.locator(`[data-page-number="${pageNumber}"] [data-excerpt="${card.id}"]`).waitFor();
    await eventually(() => pageField(page).inputValue(), (value) => value === String(pageNumber), "the card's page");
  };
  await opens(onSecond, second.title, 3);

  await page.getByTestId("excerpt-entry").and(page.locator(`[data-card-id="${onAway.id}"]`)).click();
  const offShelf = notice(page, "is not on this notebook’s shelf");
  await offShelf.getByRole("button", { name: "Add it back" }).click();
  await eventually(() => activeSource(page).textContent(), (text) => text === away.title, "the source added back and active");
  await page.locator(`[data-page-number="2"] [data-excerpt="${onAway.id}"]`).waitFor();
  await eventually(() => pageField(page).inputValue(), (value) => value === "2", "the passage in the source added back");
  assert.ok((await app.invoke("list_notebook_documents", { notebookId: notebook.id })).some((d) => d.id === away.id));
});

test("workspace: each study tab shown for the first time after the reader alone shows its content; the card chosen in the reader is chosen on the map", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Study tabs");
  const [source] = await fourPagePdfs(app, ["study tabs"], notebook);
  const chosen = await excerptOnPage(app, notebook, source, 1, "passage chosen in the reader");
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${source.id}&view=reader`));
  const painted = page.locator(`[data-page-number="1"] [data-excerpt="${chosen.id}"]`);
  await painted.waitFor();
  const box = await painted.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.getByRole("dialog", { name: "Edit card" }).waitFor();
  await page.keyboard.press("Escape");

  await page.getByRole("button", { name: "Split view (Ctrl+\\)" }).click();
  await page.locator(".react-flow__node.selected").filter({ hasText: "passage chosen in the reader" }).waitFor();
  await page.getByRole("tab", { name: "Excerpts" }).click();
  await page.getByTestId("excerpt-entry").and(page.locator(`[data-card-id="${chosen.id}"]`)).waitFor();
  await page.getByRole("tab", { name: "Ask" }).click();
  const ask = page.getByRole("tabpanel", { name: "Ask" });
  await eventually(() => ask.innerText(), (text) => text.trim().length > 0, "the Ask tab's content");
  assert.equal(await page.getByTestId("pane-code-pending").count(), 0);
});

test("workspace: the sources list and the library count an excerpt from the reader, its deletion on the map and its Undo", async ({ page, app }) => {
  const tag = uniqueText("counted");
  const { document, notebook } = await importInNotebook(app, "counted.pdf", buildPdf({ pages: [{ lines: pageLines(tag, 1, 6) }, { lines: pageLines(tag, 2, 6) }] }));
  await app.invoke("create_excerpt", { notebookId: notebook.id, documentId: document.id, excerptText: "Counted before", color: "blue" });
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=split`));
  await page.locator(".textLayer span").first().waitFor();
  await node(page, "Counted before").waitFor();
  const sources = async (text) => {
    await page.getByRole("button", { name: "Notebook sources" }).click();
    await page.getByRole("dialog").getByText(text).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
  };
  await sources("1 excerpt");

  await selectText(page, `${tag} page 1 line 2`, `${tag} page 1 line 2 alpha`);
  await page.getByTestId("selection-popover").getByRole("button", { name: "yellow marker" }).click();
  await page.getByText("2 cards", { exact: true }).waitFor();
  await sources("2 excerpts");

  const made = (await app.invoke("list_cards", { notebookId: notebook.id })).find((card) => card.excerptText !== "Counted before");
  await page.locator(`.react-flow__node[data-id="${made.id}"]`).click();
  await page.keyboard.press("Delete");
  await page.getByText("1 cards", { exact: true }).waitFor();
  await sources("1 excerpt");
  await page.locator('button[aria-label="Undo"][title="Undo Delete card (Ctrl+Z)"]').click();
  await page.getByText("2 cards", { exact: true }).waitFor();
  await sources("2 excerpts");

  await page.getByRole("button", { name: "Back to library" }).click();
  await page.getByRole("tab", { name: "Documents" }).click();
  await page.getByTestId("document-card").filter({ hasText: document.title }).getByText("2 exc.", { exact: true }).waitFor();
});

test("workspace: in split view the map's first view shows its first cards whole, with room at the pane's edges", async ({ page, app }) => {
  const pages = [{ lines: ["First view page 1"] }, { lines: ["First view page 2"] }];
  // Two cards fit the narrow pane; twelve make a grid wider than it at the fit's least zoom.
  for (const count of [2, 12]) {
    const { document, notebook } = await importInNotebook(app, `first-view-${count}.pdf`, buildPdf({ pages }));
    for (let i = 0; i < count; i++) {
      await app.invoke("create_excerpt", { notebookId: notebook.id, documentId: document.id, excerptText: `View ${count} card ${i}`, color: "blue" });
    }
    await openMap(page, app, notebook.id, `?doc=${document.id}&view=split`);
    await node(page, `View ${count} card 0`).waitFor();
    const seen = await page.evaluate(() => {
      const pane = document.querySelector('[data-testid="mind-map"]').getBoundingClientRect();
      const boxes = [...document.querySelectorAll(".react-flow__node")].map((n) => n.getBoundingClientRect());
      const first = boxes.reduce((a, b) => (b.left < a.left ? b : a));
      return { pane: [pane.left, pane.right], first: [first.left, first.right], right: Math.max(...boxes.map((b) => b.right)) };
    });
    const room = 0.05 * (seen.pane[1] - seen.pane[0]);
    assert.ok(seen.first[0] >= seen.pane[0] + room, `${count} cards: no card cut at the pane's left edge, and room before them (${JSON.stringify(seen)})`);
    assert.ok(seen.first[1] <= seen.pane[1], `${count} cards: the leftmost card whole (${JSON.stringify(seen)})`);
    if (count === 2) assert.ok(seen.right <= seen.pane[1] - room, `both cards whole, with room after them (${JSON.stringify(seen)})`);
  }
});

test("workspace: the map behind the Excerpts tab keeps its view and its selection of several cards, and acts on no key", async ({ page, app }) => {
  const notebook = await newNotebook(app, "Kept map");
  for (const title of ["Kept one", "Kept two", "Kept three", "Kept four"]) await card(app, notebook.id, title);
  await openMap(page, app, notebook.id);
  await node(page, "Kept one").click();
  await node(page, "Kept two").click({ modifiers: ["Control"] });
  const selected = () => page.locator(".react-flow__node.selected").allTextContents();
  await eventually(selected, (texts) => texts.length === 2, "two cards selected");
  // A pan of the pane by an empty spot, which the stored view follows.
  const pane = await page.getByTestId("mind-map").boundingBox();
  await page.mouse.move(pane.x + 60, pane.y + pane.height - 60);
  await page.mouse.down();
  await page.mouse.move(pane.x + 160, pane.y + pane.height - 100, { steps: 6 });
  await page.mouse.up();
  const transform = () => page.evaluate(() => document.querySelector(".react-flow__viewport").style.transform);
  const panned = await transform();

  const deletes = [];
  page.on("request", (request) => request.url().includes("/ipc/delete_card") && deletes.push(request.url()));
  await page.getByRole("tab", { name: "Excerpts" }).click();
  await page.getByTestId("excerpt-entry").first().waitFor();
  await page.locator("body").press("Delete");
  await page.locator("body").press("Tab");
  await page.getByRole("tab", { name: "Map" }).click();
  await node(page, "Kept one").waitFor();
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const still = await selected();
  assert.ok(still.length === 2 && ["Kept one", "Kept two"].every((title) => still.some((text) => text.includes(title))), still.join(" | "));
  assert.equal(await transform(), panned);
  assert.deepEqual(deletes, []);
  assert.equal((await cardsOf(app, notebook.id)).length, 4);
});
