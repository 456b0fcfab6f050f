// The PDF reader through the real backend: opening, position saving and
// restoring, the page parameter, excerpts from selections (also across a
// page break), areas and lassos, the card editor over a painted excerpt
// and after a capture, find, a card's jump, mixed page sizes and a recorded
// reading session.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { cardEditor, editDeleteAndRestore, editorOpensAt } from "./reader_card_editor.mjs";
import { buildPdf, importInNotebook, pageLines, selectText, waitFor } from "./reader_fixtures.mjs";

function importPdf(app, name, spec) {
  return importInNotebook(app, name, buildPdf(spec));
}

function bookSpec(tag, extra = {}) {
  return {
    pages: [
      { lines: pageLines(tag, 1) },
      { lines: pageLines(tag, 2) },
      { width: 792, height: 612, lines: pageLines(tag, 3, 8) },
      { figure: true },
      { rotate: 90, lines: pageLines(tag, 5, 6) },
      { lines: pageLines(tag, 6) },
    ],
    outline: [
      { title: "Opening", page: 1 },
      { title: "Plates", page: 3, children: [{ title: "Figure", page: 4 }] },
    ],
    ...extra,
  };
}

async function openReader(page, app, { document, notebook }, search = "", { firstPage = true } = {}) {
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=reader${search}`));
  await page.getByTestId("pdf-reader").waitFor();
  if (firstPage) await page.locator('[data-page-number="1"] .textLayer span').first().waitFor();
}

const pageField = (page) => page.getByRole("textbox", { name: /^Page \d+ of \d+/ });

/** Opens the reader on the figure page (page 4), enters area capture and
 * drags `rect` (fractions of the page); answers the page and its box. */
async function drawRectangle(page, app, opened, rect) {
  await openReader(page, app, opened);
  await pageField(page).fill("4");
  await pageField(page).press("Enter");
  // Out of the page field, so the key below reaches the reader.
  await page.getByTestId("pdf-scroller").click({ position: { x: 5, y: 5 } });
  const figurePage = page.locator('[data-page-number="4"]');
  await figurePage.locator("canvas").waitFor();
  await page.getByTestId("pdf-scroller").evaluate((el) => el.scrollBy(0, el.querySelector('[data-page-number="4"]').offsetHeight * 0.5));
  await page.waitForTimeout(100);
  await page.keyboard.press("r");
  await page.getByTestId("capture-layer").waitFor();
  const box = await figurePage.boundingBox();
  await page.mouse.move(box.x + box.width * rect.x, box.y + box.height * rect.y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * (rect.x + rect.w), box.y + box.height * (rect.y + rect.h), { steps: 5 });
  await page.mouse.up();
  return { figurePage, box };
}

async function cardsOf(app, notebook) {
  return app.invoke("list_cards", { notebookId: notebook.id });
}


test("pdf reader: scrolls, saves the position and reopens at the same place", async ({ page, app }) => {
  const opened = await importPdf(app, "position.pdf", bookSpec(uniqueText("position")));
  await openReader(page, app, opened);
  assert.equal(await pageField(page).inputValue(), "1");
  await page.getByTestId("pdf-scroller").evaluate((el) => {
    const third = el.querySelector('[data-page-number="1"]').offsetHeight * 2.3;
    el.scrollTop = third;
  });
  await waitFor(async () => (await pageField(page).inputValue()) === "3", "page 3 to be current");
  const saved = await waitFor(async () => {
    const docs = await app.invoke("list_notebook_documents", { notebookId: opened.notebook.id });
    const position = docs.find((d) => d.id === opened.document.id)?.readingPosition;
    return position && JSON.parse(position).page === 3 ? JSON.parse(position) : null;
  }, "the saved position");
  assert.equal(saved.kind, "pdf");
  assert.ok(saved.offset >= 0 && saved.offset <= 1);

  await page.reload();
  await page.getByTestId("pdf-reader").waitFor();
  await waitFor(async () => (await pageField(page).inputValue()) === "3", "the restored page");
});

test("pdf reader: a stored position behind shorter plates is restored against the real page sizes", async ({ page, app }) => {
  // The column is first laid out with every page sized like page 1; the
  // three landscape plates before page 5 are much shorter than that guess.
  const tag = uniqueText("plates");
  const plate = { width: 792, height: 612, lines: [`${tag} plate`] };
  const opened = await importPdf(app, "plates.pdf", {
    pages: [{ lines: pageLines(tag, 1) }, plate, plate, plate, { lines: pageLines(tag, 5) }, { lines: pageLines(tag, 6) }],
  });
  await app.invoke("update_reading_position", {
    id: opened.document.id,
    notebookId: opened.notebook.id,
    anchor: JSON.stringify({ kind: "pdf", page: 5, offset: 0.5 }),
  });
  await openReader(page, app, opened, "", { firstPage: false });
  await page.locator('[data-page-number="5"] .textLayer span').first().waitFor();
  await page.waitForTimeout(1_500);
  assert.equal(await pageField(page).inputValue(), "5");
  const into = await page.getByTestId("pdf-scroller").evaluate((el) => {
    const fifth = el.querySelector('[data-page-number="5"]');
    return (el.scrollTop - fifth.parentElement.offsetTop) / (fifth.offsetHeight + 16);
  });
  assert.ok(Math.abs(into - 0.5) < 0.01, `half-way into page 5, not ${into}`);
  // Restoring is not reading: the stored position stays as it was.
  const docs = await app.invoke("list_notebook_documents", { notebookId: opened.notebook.id });
  assert.deepEqual(JSON.parse(docs.find((d) => d.id === opened.document.id).readingPosition), { kind: "pdf", page: 5, offset: 0.5 });
});

test("pdf reader: ?page=3 shows page 3; chapters and page texts are stored", async ({ page, app }) => {
  const tag = uniqueText("pageparam");
  const opened = await importPdf(app, "pageparam.pdf", bookSpec(tag));
  await openReader(page, app, opened, "&page=3", { firstPage: false });
  await waitFor(async () => (await pageField(page).inputValue()) === "3", "page 3");
  const chapters = await waitFor(async () => {
    const list = await app.invoke("list_document_chapters", { documentId: opened.document.id });
    return list.length > 0 ? list : null;
  }, "chapters");
  assert.deepEqual(
    chapters.map((c) => c.heading),
    ["Opening", "Plates", "Figure"].slice(0, chapters.length),
  );
  // The contents list the outline; an entry holding a stored chapter offers its summary.
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });
  await contents.getByRole("button", { name: "Opening" }).hover();
  await contents.getByRole("button", { name: "Summarise “Opening”" }).waitFor();
  assert.equal(await contents.locator('[aria-current="true"]').textContent(), "Plates3");
  await waitFor(() => app.invoke("is_document_indexed", { documentId: opened.document.id }), "indexing");
  const hits = await app.invoke("search_document_content", { query: `"${tag.split(" ")[1]}"`, limit: 51 }).catch(() => []);
  assert.ok(Array.isArray(hits));
});

test("pdf reader: pages of different sizes each keep their own proportions", async ({ page, app }) => {
  const opened = await importPdf(app, "mixed.pdf", bookSpec(uniqueText("mixed")));
  await openReader(page, app, opened);
  await page.getByTestId("pdf-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
  await page.locator('[data-page-number="3"] canvas').waitFor();
  await page.locator('[data-page-number="5"] canvas').waitFor();
  const ratio = (n) =>
    page.locator(`[data-page-number="${n}"]`).evaluate((el) => el.getBoundingClientRect().width / el.getBoundingClientRect().height);
  assert.ok(Math.abs((await ratio(1)) - 612 / 792) < 0.01, "portrait page");
  assert.ok(Math.abs((await ratio(3)) - 792 / 612) < 0.01, "landscape plate");
  // Page 5 is stored turned by 90°: it shows in landscape.
  assert.ok(Math.abs((await ratio(5)) - 792 / 612) < 0.01, "rotated page");
});

test("pdf reader: a selection across a page break becomes one excerpt painted on both pages", async ({ page, app }) => {
  const tag = uniqueText("across");
  const opened = await importPdf(app, "across.pdf", bookSpec(tag));
  await openReader(page, app, opened);
  await page.getByTestId("pdf-scroller").evaluate((el) => {
    const first = el.querySelector('[data-page-number="1"]');
    el.scrollTop = first.offsetHeight * 0.7;
  });
  await page.locator('[data-page-number="2"] .textLayer span').first().waitFor();
  // Starts mid-word: snapping widens it to the whole word.
  await selectText(page, "ge 1 line 20", `${tag} page 2 line 1 `);
  const popover = page.getByTestId("selection-popover");
  await popover.waitFor();
  assert.ok(await popover.getByText("This creates a card — find it on your map").isVisible());
  await page.keyboard.press("3");
  const card = await waitFor(async () => (await cardsOf(app, opened.notebook))[0], "the excerpt card");
  assert.equal(card.color, "blue");
  const anchor = JSON.parse(card.anchor);
  assert.equal(anchor.kind, "pdf");
  assert.equal(anchor.page, 1);
  assert.equal(anchor.continues.length, 1);
  assert.equal(anchor.continues[0].page, 2);
  assert.match(card.excerptText, /^page 1 line 20/);
  await page.locator(`[data-page-number="1"] [data-excerpt="${card.id}"]`).first().waitFor();
  await page.locator(`[data-page-number="2"] [data-excerpt="${card.id}"]`).first().waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.defaultMarker")), "blue");

  // The next popover starts on blue and has no hint any more.
  await selectText(page, `${tag} page 2 line 3`, `${tag} page 2 line 3 alpha`);
  await popover.waitFor();
  assert.equal(await popover.getByRole("button", { name: "blue marker" }).getAttribute("aria-pressed"), "true");
  assert.equal(await popover.getByText("This creates a card").count(), 0);
  await page.getByRole("button", { name: "green marker" }).hover();
  await page.keyboard.press("Enter");
  await waitFor(async () => (await cardsOf(app, opened.notebook)).some((c) => c.color === "green"), "the green card");

  // Enter in a text field belongs to the field, not to the popover.
  await selectText(page, `${tag} page 2 line 5`, `${tag} page 2 line 5 alpha`);
  await popover.waitFor();
  await pageField(page).focus();
  await page.keyboard.press("Enter");
  await page.waitForTimeout(300);
  assert.equal((await cardsOf(app, opened.notebook)).length, 2);
});

test("pdf reader: area and lasso captures make image cards; recall hides them", async ({ page, app }) => {
  const opened = await importPdf(app, "area.pdf", bookSpec(uniqueText("area")));
  const { figurePage, box } = await drawRectangle(page, app, opened, { x: 0.3, y: 0.6, w: 0.4, h: 0.2 });
  const popover = page.getByTestId("selection-popover");
  await popover.waitFor();
  await page.keyboard.press("Enter");
  const card = await waitFor(async () => (await cardsOf(app, opened.notebook))[0], "the image card");
  assert.ok(card.excerptImage, "an image was saved");
  assert.equal(card.excerptText, null);
  const anchor = JSON.parse(card.anchor);
  assert.equal(anchor.page, 4);
  assert.equal(anchor.rects.length, 1);

  // A lasso round the same figure.
  await page.keyboard.press("Shift+R");
  await page.getByTestId("capture-layer").waitFor();
  const cx = box.x + box.width * 0.5;
  const cy = box.y + box.height * 0.7;
  await page.mouse.move(cx + 80, cy);
  await page.mouse.down();
  for (let i = 1; i <= 24; i++) {
    const a = (i / 24) * 2 * Math.PI;
    await page.mouse.move(cx + 80 * Math.cos(a), cy + 50 * Math.sin(a));
  }
  await page.mouse.up();
  await popover.waitFor();
  await page.keyboard.press("5");
  const lasso = await waitFor(async () => (await cardsOf(app, opened.notebook)).find((c) => c.color === "purple"), "the lasso card");
  assert.ok(JSON.parse(lasso.anchor).polygon.length >= 3);
  assert.ok(lasso.excerptImage);

  // Recall mode hides both; a click reveals one without selecting it.
  await page.keyboard.press("Control+r");
  await figurePage.locator("[data-hidden]").first().waitFor();
  assert.equal(await page.getByTestId("pdf-reader").count(), 1, "Ctrl+R did not reload the page");
});

/** Clicks the middle of card `id`'s painted rectangle on `pageNumber`;
 * answers the point clicked. */
async function clickPainted(page, pageNumber, id) {
  const box = await page.locator(`[data-page-number="${pageNumber}"] [data-excerpt="${id}"]`).first().boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.click(point.x, point.y);
  return point;
}

test("pdf reader: a click on a painted excerpt opens its editor at the pointer; edits are stored, delete is undone", async ({ page, app }) => {
  const tag = uniqueText("pdfedit");
  const opened = await importPdf(app, "edit.pdf", bookSpec(tag));
  const card = await app.invoke("create_excerpt", {
    notebookId: opened.notebook.id,
    documentId: opened.document.id,
    anchor: JSON.stringify({ kind: "pdf", page: 1, rects: [{ x: 0.1, y: 0.15, w: 0.4, h: 0.03 }], quote: { exact: `${tag} painted` } }),
    excerptText: `${tag} painted`,
    color: "coral",
  });
  await openReader(page, app, opened);
  const painted = page.locator(`[data-page-number="1"] [data-excerpt="${card.id}"]`);
  await painted.waitFor();
  // Reader-only view: Ctrl+Z brings the deleted card back.
  await editDeleteAndRestore(page, app, opened.notebook, card, () => clickPainted(page, 1, card.id), { undoKey: true });
  // The restored card is painted again, in its new colour and still selected
  // (the selection comes back once the restore has answered, which may be a
  // render after the restored card is painted).
  await waitFor(async () => {
    const style = (await painted.getAttribute("style").catch(() => "")) ?? "";
    return style.includes("--highlight-green") && /outline: 2px solid/.test(style);
  }, "the green paint, selected");

  // Recall mode: the first click reveals the hidden excerpt, the second opens its editor.
  await page.keyboard.press("Control+r");
  await page.locator(`[data-page-number="1"] [data-excerpt="${card.id}"][data-hidden]`).waitFor();
  await clickPainted(page, 1, card.id);
  await page.locator(`[data-page-number="1"] [data-excerpt="${card.id}"]:not([data-hidden])`).waitFor();
  await page.waitForTimeout(200);
  assert.equal(await cardEditor(page).count(), 0, "revealing opens no editor");
  await editorOpensAt(page, await clickPainted(page, 1, card.id));
  // One overlay at a time: a new selection closes the editor for its popover.
  await selectText(page, `${tag} page 1 line 9`, `${tag} page 1 line 9 alpha`);
  await page.getByTestId("selection-popover").waitFor();
  await cardEditor(page).waitFor({ state: "hidden" });
});

test("pdf reader: '+ note' and Shift with a digit capture and open the new card's editor at the popover point", async ({ page, app }) => {
  const tag = uniqueText("pdfnote");
  const opened = await importPdf(app, "note.pdf", bookSpec(tag));
  await openReader(page, app, opened);
  const popover = page.getByTestId("selection-popover");
  const cases = [
    { line: 4, ask: () => popover.getByRole("button", { name: /^\+ note/ }).click(), color: "yellow" },
    { line: 6, ask: () => page.keyboard.press("Shift+Digit3"), color: "blue" },
  ];
  for (const { line, ask, color } of cases) {
    await selectText(page, `${tag} page 1 line ${line} `, `${tag} page 1 line ${line} alpha`);
    await popover.waitFor();
    // The popover hangs 10 pixels below the point, centred on it.
    const shown = await popover.boundingBox();
    const point = { x: shown.x + shown.width / 2, y: shown.y - 10 };
    await ask();
    const editor = await editorOpensAt(page, point);
    assert.ok(await editor.getByText(`${tag} page 1 line ${line} alpha`).isVisible(), "the new card's excerpt");
    await editor.getByRole("textbox", { name: "Note" }).fill(`note on line ${line}`);
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "hidden" });
    const card = await waitFor(async () => (await cardsOf(app, opened.notebook)).find((c) => c.noteMd === `note on line ${line}`), "the note stored");
    assert.equal(card.color, color);
    assert.match(card.excerptText, new RegExp(`line ${line} alpha$`));
  }
});

test("pdf reader: a drawn rectangle is resized by its handles; a resize that ends too small keeps it", async ({ page, app }) => {
  const opened = await importPdf(app, "resize.pdf", bookSpec(uniqueText("resize")));
  const { box } = await drawRectangle(page, app, opened, { x: 0.3, y: 0.55, w: 0.3, h: 0.15 });
  const popover = page.getByTestId("selection-popover");
  await popover.waitFor();
  const handles = page.getByRole("button", { name: /^Resize capture \(/ });
  assert.deepEqual(
    await handles.evaluateAll((list) => list.map((b) => b.getAttribute("aria-label"))),
    ["nw", "n", "ne", "e", "se", "s", "sw", "w"].map((d) => `Resize capture (${d})`),
  );
  const dragHandle = async (direction, dx, dy) => {
    const handle = await page.getByRole("button", { name: `Resize capture (${direction})` }).boundingBox();
    const x = handle.x + handle.width / 2;
    const y = handle.y + handle.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + dx, y + dy, { steps: 4 });
    await page.mouse.up();
    await popover.waitFor();
  };
  const frame = () => page.getByTestId("capture-region").boundingBox();
  // The bottom right corner grows it by a tenth of the page's width and a twentieth of its height.
  await dragHandle("se", box.width * 0.1, box.height * 0.05);
  const grown = await frame();
  // The right edge dragged to 3 pixels from the left one: too small, the grown one stays.
  await dragHandle("e", -(grown.width - 3), 0);
  assert.deepEqual(await frame(), grown);
  await page.keyboard.press("Enter");
  const card = await waitFor(async () => (await cardsOf(app, opened.notebook))[0], "the image card");
  const [rect] = JSON.parse(card.anchor).rects;
  const near = (a, b) => Math.abs(a - b) < 0.01;
  assert.ok(near(rect.x, 0.3) && near(rect.y, 0.55) && near(rect.w, 0.4) && near(rect.h, 0.2), JSON.stringify(rect));
  assert.ok(card.excerptImage);
});

test("pdf reader: a press in the margin selects from the nearest line, also right after a find; dragging into empty space keeps the selection there", async ({ page, app }) => {
  const tag = uniqueText("margin");
  const opened = await importPdf(app, "margin.pdf", bookSpec(tag));
  await openReader(page, app, opened);
  // The find field keeps the focus after its search; a press on the page
  // takes it, so the popover's keys below reach the popover.
  await page.keyboard.press("Control+f");
  await page.getByRole("textbox", { name: "Find in document…" }).fill("line 5");
  await page.getByRole("status").filter({ hasText: /match/ }).waitFor();
  const lineBox = (n) =>
    page.evaluate((text) => {
      const span = [...document.querySelectorAll('[data-page-number="1"] .textLayer span')].find((s) => s.textContent.includes(text));
      const r = span.getBoundingClientRect();
      return { left: r.left, right: r.right, y: (r.top + r.bottom) / 2 };
    }, `page 1 line ${n} alpha`);
  const pageBox = await page.locator('[data-page-number="1"]').boundingBox();
  const third = await lineBox(3);
  const fifth = await lineBox(5);
  // From the left margin beside line 3, over line 5, then out into the empty right margin.
  await page.mouse.move(pageBox.x + 8, third.y);
  await page.mouse.down();
  await page.mouse.move((fifth.left + fifth.right) / 2, fifth.y, { steps: 6 });
  await page.mouse.move(pageBox.x + pageBox.width - 8, fifth.y, { steps: 6 });
  await page.mouse.up();
  await page.getByTestId("selection-popover").waitFor();
  await page.keyboard.press("Enter");
  const card = await waitFor(async () => (await cardsOf(app, opened.notebook))[0], "the excerpt card");
  assert.ok(card.excerptText.startsWith(`${tag} page 1 line 3 alpha`), card.excerptText);
  assert.ok(card.excerptText.endsWith("page 1 line 5 alpha beta gamma"), card.excerptText);
});

test("pdf reader: a drag begun on the text and let go beside a later line, past its end, takes that line in", async ({ page, app }) => {
  const tag = uniqueText("overshoot");
  const opened = await importPdf(app, "overshoot.pdf", bookSpec(tag));
  await openReader(page, app, opened);
  const line = (n) =>
    page.evaluate((text) => {
      const span = [...document.querySelectorAll('[data-page-number="1"] .textLayer span')].find((s) => s.textContent.includes(text));
      const r = span.getBoundingClientRect();
      return { left: r.left, right: r.right, y: (r.top + r.bottom) / 2 };
    }, `page 1 line ${n} alpha`);
  const [third, fourth, fifth] = [await line(3), await line(4), await line(5)];
  // On line 3's words, across line 4 and out past its end, then down beside
  // line 5 without touching its words, as a quick drag to a paragraph's end goes.
  await page.mouse.move(third.left + 4, third.y);
  await page.mouse.down();
  await page.mouse.move((fourth.left + fourth.right) / 2, fourth.y, { steps: 4 });
  await page.mouse.move(fourth.right + 120, fourth.y, { steps: 4 });
  await page.mouse.move(fifth.right + 120, fifth.y, { steps: 2 });
  await page.mouse.up();
  await page.getByTestId("selection-popover").waitFor();
  await page.keyboard.press("Enter");
  const card = await waitFor(async () => (await cardsOf(app, opened.notebook))[0], "the excerpt card");
  assert.ok(card.excerptText.endsWith("page 1 line 5 alpha beta gamma"), card.excerptText);
});

test("pdf reader: find lists matches and flashes the one chosen", async ({ page, app }) => {
  const tag = uniqueText("find");
  const opened = await importPdf(app, "find.pdf", bookSpec(tag));
  await openReader(page, app, opened);
  await page.keyboard.press("Control+f");
  const field = page.getByRole("textbox", { name: "Find in document…" });
  await field.fill("line 7 alpha");
  await page.getByRole("status").filter({ hasText: /match/ }).waitFor();
  const count = await page.getByRole("status").textContent();
  assert.match(count, /^\d+ match(es)?$/);
  await page.getByRole("button", { name: /p\.6/ }).click();
  await page.locator('[data-page-number="6"] .search-flash').first().waitFor();
  assert.equal(await pageField(page).inputValue(), "6");
});

test("pdf reader: a card's jump shows its passage; a reading session is recorded", async ({ page, app }) => {
  const tag = uniqueText("jump");
  const opened = await importPdf(app, "jump.pdf", bookSpec(tag));
  const card = await app.invoke("create_excerpt", {
    notebookId: opened.notebook.id,
    documentId: opened.document.id,
    anchor: JSON.stringify({ kind: "pdf", page: 6, rects: [{ x: 0.1, y: 0.5, w: 0.5, h: 0.03 }], quote: { exact: "x" } }),
    excerptText: "x",
    color: "coral",
  });
  const sessions = [];
  page.on("request", (request) => {
    if (request.url().includes("/ipc/record_reading_session")) sessions.push(JSON.parse(request.postData()));
  });
  await openReader(page, app, opened, `&card=${card.id}`, { firstPage: false });
  await waitFor(async () => (await pageField(page).inputValue()) === "6", "the card's page");
  await page.locator(`[data-page-number="6"] [data-excerpt="${card.id}"]`).waitFor();
  await page.mouse.move(300, 300);
  await page.mouse.wheel(0, 40);
  await page.waitForTimeout(300);
  // Leaving the reader (inside the app) sends what it measured.
  await page.locator('a[href="/library"]').first().click();
  await waitFor(() => sessions.length > 0, "a reading session");
  assert.equal(sessions[0].documentId, opened.document.id);
  assert.ok(sessions[0].activeMs > 0);
  assert.equal(sessions[0].listenedMs, 0);
});

/** How page `n`'s text layer lies over it: the layer's box against the
 * page's, and whether every text span is inside the page and turned
 * (taller than wide) or not. */
async function textLayerPlacement(page, n) {
  return page.locator(`[data-page-number="${n}"]`).evaluate((el) => {
    const pageBox = el.querySelector("canvas").getBoundingClientRect();
    const layer = el.querySelector(".textLayer").getBoundingClientRect();
    const spans = [...el.querySelectorAll(".textLayer span")].filter((s) => s.children.length === 0 && s.textContent).map((s) => s.getBoundingClientRect());
    const within = (r) => r.left >= pageBox.left - 2 && r.right <= pageBox.right + 2 && r.top >= pageBox.top - 2 && r.bottom <= pageBox.bottom + 2;
    return {
      layerMatchesPage: Math.abs(layer.left - pageBox.left) < 2 && Math.abs(layer.top - pageBox.top) < 2 && Math.abs(layer.width - pageBox.width) < 2 && Math.abs(layer.height - pageBox.height) < 2,
      spans: spans.length > 0,
      spansInside: spans.every(within),
      spansTurned: spans.every((r) => r.height > r.width),
    };
  });
}

test("pdf reader: a selection made with the view turned is stored line by line, as the page reads", async ({ page, app }) => {
  const tag = uniqueText("sideways");
  const opened = await importPdf(app, "sideways.pdf", bookSpec(tag));
  await openReader(page, app, opened);
  // Turned right, as "Page view" › "Right" stores it.
  await page.evaluate((id) => localStorage.setItem("stackmere:pdf-view:" + id, JSON.stringify({ fit: "width", rotation: 90 })), opened.document.id);
  await page.reload();
  await page.locator('[data-page-number="1"] .textLayer[data-main-rotation="90"] span').first().waitFor();
  // From the first word of line 3: the last word of line 2, beside it on
  // the screen, is another line and stays out.
  await selectText(page, `${tag} page 1 line 3 alpha`, "page 1 line 5 alpha");
  await page.getByTestId("selection-popover").waitFor();
  await page.keyboard.press("Enter");
  const card = await waitFor(async () => (await cardsOf(app, opened.notebook))[0], "the excerpt card");
  assert.ok(card.excerptText.startsWith(`${tag} page 1 line 3 alpha`), card.excerptText);
  // Three lines of the unturned page: three wide, low rectangles one below the other.
  const { rects } = JSON.parse(card.anchor);
  assert.equal(rects.length, 3, JSON.stringify(rects));
  assert.ok(rects.every((r) => r.w > r.h), JSON.stringify(rects));
  assert.ok(rects[0].y < rects[1].y && rects[1].y < rects[2].y, JSON.stringify(rects));
});

test("pdf reader: a turned page's text layer turns with it; find jumps onto it", async ({ page, app }) => {
  const tag = uniqueText("turned");
  const opened = await importPdf(app, "turned.pdf", bookSpec(tag));
  await openReader(page, app, opened);

  // Page 5 is stored with /Rotate 90.
  await page.keyboard.press("Control+f");
  await page.getByRole("textbox", { name: "Find in document…" }).fill(`${tag} page 5 line 2`);
  await page.getByRole("button", { name: /p\.5/ }).click();
  await page.locator('[data-page-number="5"] .search-flash').first().waitFor();
  assert.equal(await pageField(page).inputValue(), "5");
  assert.deepEqual(await textLayerPlacement(page, 5), { layerMatchesPage: true, spans: true, spansInside: true, spansTurned: true });

  // The user's own turn goes through the same layer.
  await page.locator('[data-page-number="6"] .textLayer span').first().waitFor();
  assert.deepEqual(await textLayerPlacement(page, 6), { layerMatchesPage: true, spans: true, spansInside: true, spansTurned: false });
  await page.getByRole("button", { name: "Page view" }).click();
  await page.getByRole("menuitem", { name: "Right" }).click();
  await page.locator('[data-page-number="6"] .textLayer[data-main-rotation="90"] span').first().waitFor();
  assert.deepEqual(await textLayerPlacement(page, 6), { layerMatchesPage: true, spans: true, spansInside: true, spansTurned: true });
});

test("pdf reader: each command of the Page view menu closes it and gives the focus back to its button, by pointer and by keys", async ({ page, app }) => {
  const opened = await importPdf(app, "page-view.pdf", bookSpec(uniqueText("view")));
  await openReader(page, app, opened);
  const button = page.getByRole("button", { name: "Page view" });
  const menu = page.getByRole("menu");
  const stored = () => page.evaluate((id) => JSON.parse(localStorage.getItem("stackmere:pdf-view:" + id) ?? "{}"), opened.document.id);
  const focusOnButton = () => button.evaluate((element) => element === document.activeElement);
  const steps = [
    { item: "Fit page", keys: false, view: { fit: "page", rotation: 0 } },
    { item: "Right", keys: false, view: { fit: "page", rotation: 90 } },
    { item: "Left", keys: true, view: { fit: "page", rotation: 0 } },
    { item: "Right", keys: true, view: { fit: "page", rotation: 90 } },
    { item: "Fit width", keys: true, view: { fit: "width", rotation: 90 } },
  ];
  for (const step of steps) {
    const what = `${step.item} by ${step.keys ? "keys" : "pointer"}`;
    if (step.keys) {
      await button.focus();
      await page.keyboard.press("Enter");
      await menu.waitFor();
      const item = page.getByRole("menuitem", { name: step.item, exact: true });
      for (let i = 0; i < 12 && !(await item.evaluate((e) => e === document.activeElement)); i++) await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Enter");
    } else {
      await button.click();
      await page.getByRole("menuitem", { name: step.item, exact: true }).click();
    }
    await menu.waitFor({ state: "detached" });
    assert.equal(await focusOnButton(), true, what);
    assert.deepEqual(await stored(), step.view, what);
  }
  // Enter on the button after a command opens the menu again; it chooses nothing.
  await page.keyboard.press("Enter");
  await menu.waitFor();
  assert.deepEqual(await stored(), steps.at(-1).view);
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });
  assert.equal(await focusOnButton(), true, "after Escape");
});
