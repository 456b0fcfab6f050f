// The library screen and the import flow, driven through the real backend:
// the picker (dialogs answered through /test/dialog), drops (/test/drop),
// the notices, the shelf's labels and covers, the filter and sorts, and the
// document and notebook dialogs.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { eventually, test } from "./harness.mjs";
import { epubBytes, fixtureDir, pdfBytes, uniqueText, writeFixture } from "./library_fixtures.mjs";

async function clearLibrary(app) {
  for (const document of await app.invoke("list_documents")) await app.invoke("remove_document", { id: document.id });
  for (const notebook of await app.invoke("list_notebooks")) await app.invoke("delete_notebook", { id: notebook.id });
}

async function openLibrary(page, app) {
  await page.goto(app.pageUrl("/library"));
  await page.getByRole("heading", { name: "Library", exact: true }).waitFor();
}

const documentCard = (page, title) => page.getByTestId("document-card").filter({ hasText: title });
const notebookCard = (page, title) => page.getByTestId("notebook-card").filter({ hasText: title });
const notice = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text });

/** A PDF of its own content in a fresh folder. */
function newPdf(name, options = {}) {
  return writeFixture(fixtureDir(), name, pdfBytes({ text: uniqueText(name), ...options }));
}

/** Imports straight through the backend (no enrichment): fixtures only. */
async function importDirectly(app, paths) {
  return (await app.invoke("import_documents", { paths })).map((result) => result.document);
}

/** The cover's size in pixels, once it has loaded (its address is set
 * after the frame that shows the card). */
async function waitForCover(card) {
  const image = card.locator("img");
  await image.waitFor();
  await card.page().waitForFunction((element) => element.complete && element.naturalWidth > 0, await image.elementHandle());
  assert.match(await image.getAttribute("src"), /^\/asset\//);
  return image.evaluate((element) => [element.naturalWidth, element.naturalHeight]);
}

// The fixtures' pages are US Letter, 612 × 792 points: 360 pixels wide makes
// 465.9 high, raised to the next whole pixel.
const LETTER_COVER = [360, 466];

/** The names of the commands the page calls from now on. */
function recordCalls(page) {
  const names = [];
  page.on("request", (request) => {
    const { pathname } = new URL(request.url());
    if (pathname.startsWith("/ipc/")) names.push(decodeURIComponent(pathname.slice("/ipc/".length)));
  });
  return names;
}

/** Holds the page's calls of `command` until the returned release is called. */
async function holdCalls(page, command) {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await page.route("**/ipc/" + command, async (route) => {
    await held;
    await route.continue();
  });
  return release;
}

/** Makes the page's calls of `command` fail with the backend's text `text`. */
async function failCalls(page, command, text) {
  await page.route("**/ipc/" + command, (route) =>
    route.fulfill({
      status: 400,
      contentType: "application/json",
      headers: { "X-Stackmere-Event-Seq": "0" },
      body: JSON.stringify(text),
    }),
  );
}

const importButton = (page) => page.getByRole("button", { name: "Import", exact: true });
const busyImportButton = (page) => page.getByRole("button", { name: "Importing…" }).first();

async function assertBusy(page) {
  const busy = busyImportButton(page);
  await busy.waitFor();
  assert.equal(await busy.isDisabled(), true);
  assert.equal(await busy.locator('[data-slot="spinner"]').count(), 1);
}

async function chooseMenuItem(page, card, menuName, item) {
  await card.hover();
  await card.getByRole("button", { name: menuName }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

test("the first import into an empty library opens the document", async ({ page, app }) => {
  await clearLibrary(app);
  const path = newPdf("First Book.pdf");
  await openLibrary(page, app);
  await page.getByText("Start with a book").waitFor();
  await app.answerDialogs([path]);
  await page.getByRole("button", { name: "Import a document" }).click();
  await page.waitForURL((url) => url.pathname.startsWith("/notebook/"));
  const [document] = await app.invoke("list_documents");
  assert.equal(new URL(page.url()).searchParams.get("doc"), document.id);
});

test("a card opens its document on a click and on Enter, within the page", async ({ page, app }) => {
  const [document] = await importDirectly(app, [newPdf("Opened From Its Card.pdf")]);
  for (const open of [(link) => link.click(), (link) => link.press("Enter")]) {
    await openLibrary(page, app);
    // A full load would lose this mark: the card leads into the book within the page.
    await page.evaluate(() => (window.__samePage = true));
    const link = documentCard(page, "Opened From Its Card").getByRole("link");
    assert.equal(await link.getAttribute("href"), "/document/" + document.id);
    await open(link);
    await page.waitForURL((url) => url.pathname.startsWith("/notebook/"));
    assert.equal(new URL(page.url()).searchParams.get("doc"), document.id);
    assert.equal(await page.evaluate(() => window.__samePage), true);
  }
});

test("the picker imports PDFs and EPUBs with cleaned titles, page counts and covers", async ({ page, app, pageErrors }) => {
  const dir = fixtureDir();
  const named = writeFixture(dir, "Some Book (z-lib.org).pdf", pdfBytes({ text: uniqueText("named"), pages: 3 }));
  const described = writeFixture(
    dir,
    "scan_0001.pdf",
    pdfBytes({ text: uniqueText("described"), title: "  Real Title [Ann Author] ", author: "Bea Writer" }),
  );
  const book = writeFixture(dir, "Sample Story [First Last].epub", epubBytes({ title: "Sample", text: uniqueText("epub") }));
  const notes = join(dir, "notes.txt");
  writeFileSync(notes, "not a document");

  await openLibrary(page, app);
  await page.getByRole("button", { name: "Import", exact: true }).waitFor();
  await app.answerDialogs([notes, named, described, book]);
  await page.getByRole("button", { name: "Import", exact: true }).click();

  // The file name, cleaned; a page count and a cover 360 pixels wide.
  const first = documentCard(page, "Some Book");
  await first.getByText("3 p.").waitFor();
  assert.deepEqual(await waitForCover(first), LETTER_COVER);
  assert.equal(await first.locator("h3").textContent(), "Some Book");
  // The PDF's own Title (cleaned) and Author win over the file name.
  const second = documentCard(page, "Real Title");
  await second.getByText("Bea Writer · 1 p.").waitFor();
  assert.equal(await second.locator("h3").textContent(), "Real Title");
  // An EPUB gets the author from its file name, and no count yet.
  const third = documentCard(page, "Sample Story");
  await third.getByText("First Last · EPUB").waitFor();
  // Two files were added: the library stays, and nothing is said of the text file.
  assert.equal(new URL(page.url()).pathname, "/library");
  assert.equal(await notice(page, "supported").count(), 0);
  assert.deepEqual(pageErrors, []);
});

test("choosing only files that are not documents says so and imports nothing", async ({ page, app }) => {
  const dir = fixtureDir();
  const notes = join(dir, "notes.txt");
  writeFileSync(notes, "not a document");
  await openLibrary(page, app);
  const before = (await app.invoke("list_documents")).length;
  await app.answerDialogs([notes]);
  await page.getByRole("button", { name: /^Import/ }).first().click();
  await notice(page, "Only PDF and EPUB files are supported").waitFor();
  assert.equal((await app.invoke("list_documents")).length, before);
});

test("a picked file whose content is not of its kind fails the import with its path, and nothing is added", async ({ page, app }) => {
  const dir = fixtureDir();
  const cases = [
    { name: "Saved Page.pdf", bytes: "<!DOCTYPE html><html><body>a saved page</body></html>", text: "not a PDF file: " },
    { name: "Empty Archive.epub", bytes: Buffer.from([0x50, 0x4b, 5, 6, ...new Array(18).fill(0)]), text: "not an EPUB file: " },
  ];
  await openLibrary(page, app);
  for (const c of cases) {
    const file = join(dir, c.name);
    writeFileSync(file, c.bytes);
    const before = (await app.invoke("list_documents")).length;
    await app.answerDialogs([file]);
    await page.getByRole("button", { name: /^Import/ }).first().click();
    await notice(page, "Import failed: invalid input: " + c.text + file).waitFor();
    assert.equal((await app.invoke("list_documents")).length, before, c.name);
  }
});

test("a drop imports with a status notice, and two copies of one file count one duplicate", async ({ page, app }) => {
  const dir = fixtureDir();
  const bytes = pdfBytes({ text: uniqueText("dropped"), pages: 2 });
  const original = writeFixture(dir, "Dropped Book.pdf", bytes);
  const copy = writeFixture(dir, "Dropped Book copy.pdf", bytes);
  // Not the first book: the library stays on screen whichever tests ran before.
  await importDirectly(app, [newPdf("On The Shelf.pdf")]);
  await openLibrary(page, app);
  const release = await holdCalls(page, "import_documents");
  await app.drop([original, copy]);
  const status = notice(page, "Importing documents…");
  await status.waitFor();
  await assertBusy(page);
  release();
  await notice(page, "1 already in the library").waitFor();
  await status.waitFor({ state: "detached" });
  const card = documentCard(page, "Dropped Book");
  await card.getByText("2 p.").waitFor();
  assert.equal(await card.count(), 1);
});

test("a drop made while the library's list is still loading opens the book only when the library was empty", async ({ page, app }) => {
  const cases = [
    { name: "empty library", before: [], opens: true },
    { name: "library with a book", before: [newPdf("Already Here.pdf")], opens: false },
  ];
  for (const c of cases) {
    await clearLibrary(app);
    await importDirectly(app, c.before);
    const dropped = newPdf("Dropped At Start.pdf");
    const release = await holdCalls(page, "list_documents");
    await openLibrary(page, app);
    await app.drop([dropped]);
    await eventually(() => app.invoke("list_documents"), (list) => list.length === c.before.length + 1, c.name);
    release();
    if (c.opens) {
      await page.waitForURL((url) => url.pathname.startsWith("/notebook/"));
    } else {
      await documentCard(page, "Dropped At Start").waitFor();
      await documentCard(page, "Already Here").waitFor();
      assert.equal(new URL(page.url()).pathname, "/library", c.name);
    }
    await page.unroute("**/ipc/list_documents");
  }
});

test("files already held over the window when the library opens show the overlay until they leave", async ({ page, app }) => {
  const held = newPdf("Held Over.pdf");
  const query = uniqueText("nothing");
  await page.goto(app.pageUrl("/search"));
  const input = page.getByPlaceholder("Search everything — excerpts, notes, and book text…");
  await input.waitFor();
  await app.holdFiles([held]);
  // A search answered after the files came over: the page has taken their
  // events before it shows the answer.
  await input.fill(query);
  await page.getByText(/No cards match|No matches in/).waitFor();
  const overlay = page.getByText("Drop to import");
  assert.equal(await overlay.count(), 0);
  await page.getByRole("link", { name: "Library" }).first().click();
  await page.getByRole("heading", { name: "Library", exact: true }).waitFor();
  await overlay.waitFor();
  await app.holdFiles();
  await overlay.waitFor({ state: "detached" });
});

test("while the picker is open the import is busy and drops are ignored; a picker that cannot open says so", async ({ page, app }) => {
  const dropped = newPdf("Dropped While Picking.pdf");
  await openLibrary(page, app);
  const calls = recordCalls(page);
  const release = await holdCalls(page, "__dialog_open");
  await importButton(page).click();
  await assertBusy(page);
  await app.drop([dropped]);
  // The dialog, answered after the drop, is cancelled (no answer queued).
  // Its reply is held back until the page has taken the drop's events.
  release();
  await importButton(page).waitFor();
  assert.equal(calls.includes("import_documents"), false);
  const titles = (await app.invoke("list_documents")).map((d) => d.title);
  assert.equal(titles.includes("Dropped While Picking"), false);

  await page.unroute("**/ipc/__dialog_open");
  await failCalls(page, "__dialog_open", "no file chooser available");
  await importButton(page).click();
  await notice(page, "Could not open the document picker: no file chooser available").waitFor();
  assert.equal(await importButton(page).isDisabled(), false);
});

test("importing a file already in the library reports the duplicate", async ({ page, app }) => {
  const path = newPdf("Known Book.pdf");
  await importDirectly(app, [path]);
  await openLibrary(page, app);
  await app.answerDialogs([path]);
  await page.getByRole("button", { name: /^Import/ }).first().click();
  await notice(page, "1 already in the library").waitFor();
  assert.equal(new URL(page.url()).pathname, "/library");
});

test("a failed import offers Retry, and the retry enriches what the failure left behind", async ({ page, app }) => {
  const dir = fixtureDir();
  const good = writeFixture(dir, "Before The Failure.pdf", pdfBytes({ text: uniqueText("before"), pages: 2 }));
  const missing = join(dir, "Arrives Later.pdf");
  await openLibrary(page, app);
  await app.answerDialogs([good, missing]);
  await page.getByRole("button", { name: /^Import/ }).first().click();
  const failure = notice(page, "Import failed: io error: ");
  await failure.waitFor();
  // What came in before the failing path is on the shelf at once.
  await documentCard(page, "Before The Failure").waitFor();

  // The file turns up; Retry runs the same paths without reopening the dialog.
  writeFileSync(missing, pdfBytes({ text: uniqueText("later") }));
  await failure.getByRole("button", { name: "Retry" }).click();
  await notice(page, "1 already in the library").waitFor();
  const before = documentCard(page, "Before The Failure");
  await before.getByText("2 p.").waitFor();
  assert.deepEqual(await waitForCover(before), LETTER_COVER);
  await documentCard(page, "Arrives Later").getByText("1 p.").waitFor();
});

test("the filter bar shows above five documents, filters by author and keeps its sort", async ({ page, app }) => {
  await clearLibrary(app);
  const dir = fixtureDir();
  const titles = ["Delta", "alpha", "Charlie", "bravo", "Echo"];
  const documents = await importDirectly(
    app,
    titles.map((t) => writeFixture(dir, t + ".pdf", pdfBytes({ text: uniqueText(t) }))),
  );
  await openLibrary(page, app);
  await documentCard(page, "Echo").waitFor();
  assert.equal(await page.getByTestId("filter-bar").count(), 0);

  const [sixth] = await importDirectly(app, [writeFixture(dir, "Foxtrot.pdf", pdfBytes({ text: uniqueText("f") }))]);
  await app.invoke("update_document_meta", { id: documents[2].id, authors: "Zed Quillfeather" });
  await page.reload();
  await page.getByTestId("filter-count").filter({ hasText: "6 of 6" }).waitFor();
  await page.getByLabel("Filter documents").fill("  QUILL");
  await page.getByTestId("filter-count").filter({ hasText: "1 of 6" }).waitFor();
  assert.equal(await page.getByTestId("document-card").count(), 1);
  await page.getByLabel("Filter documents").fill("nothing like it");
  await page.getByText("Nothing matches “nothing like it”.").waitFor();
  await page.getByLabel("Filter documents").fill("");

  await page.getByRole("button", { name: "Sort: Recently read" }).click();
  await page.getByRole("menuitemcheckbox", { name: "Title" }).click();
  await page.reload();
  await page.getByRole("button", { name: "Sort: Title" }).waitFor();
  const shelf = await page.getByTestId("document-card").locator("h3").allTextContents();
  assert.deepEqual(shelf, ["alpha", "bravo", "Charlie", "Delta", "Echo", "Foxtrot"]);
  assert.ok(sixth.id);
});

test("a byline longer than its card is cut short there, and the card keeps its column's width", async ({ page, app }) => {
  await clearLibrary(app);
  const dir = fixtureDir();
  const documents = await importDirectly(
    app,
    ["Manual", "Guide", "Notes"].map((t) => writeFixture(dir, t + ".pdf", pdfBytes({ text: uniqueText(t) }))),
  );
  await app.invoke("update_document_meta", {
    id: documents[1].id,
    authors: "Live Systems Project <debian-live@lists.debian.org>, W. N. Venables, D. M. Smith and the R Core Team",
  });
  await openLibrary(page, app);
  await documentCard(page, "Guide").getByText("Live Systems Project", { exact: false }).waitFor();
  const widths = await page.getByTestId("document-card").evaluateAll((cards) => cards.map((card) => Math.round(card.getBoundingClientRect().width)));
  assert.equal(new Set(widths).size, 1, `card widths ${widths.join(", ")}`);
});

/** A library of 60 documents named `prefix` 00–59, opened on the shelf sorted
 * by title; answers the titles in order. */
async function openLongShelf(page, app, prefix) {
  await clearLibrary(app);
  const dir = fixtureDir();
  const titles = Array.from({ length: 60 }, (_, i) => prefix + " " + String(i).padStart(2, "0"));
  await importDirectly(
    app,
    titles.map((t) => writeFixture(dir, t + ".pdf", pdfBytes({ text: uniqueText(t) }))),
  );
  await openLibrary(page, app);
  await page.getByRole("button", { name: "Sort: Recently read" }).click();
  await page.getByRole("menuitemcheckbox", { name: "Title" }).click();
  await page.getByTestId("filter-count").filter({ hasText: "60 of 60" }).waitFor();
  return titles;
}

test("a long shelf mounts its cards as it scrolls, keeps the focused one, and keeps the cards a narrower filter still shows", async ({ page, app }) => {
  const titles = await openLongShelf(page, app, "Shelf");
  const scroller = page.locator("main");
  const { height } = page.viewportSize();
  /** Whether the card lies wholly inside the window. */
  const onScreen = async (card) => {
    const box = await card.boundingBox();
    return box !== null && box.y >= 0 && box.y + box.height <= height;
  };

  const first = documentCard(page, "Shelf 00");
  const last = documentCard(page, "Shelf 59");
  await first.waitFor();
  assert.equal(await last.count(), 0, "a card far below the window is not mounted");
  await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
  await last.waitFor();
  assert.equal(await onScreen(last), true, "scrolled to the end, the last card shows");

  // Focus stays on a card while it is scrolled out of sight and back.
  await scroller.evaluate((element) => (element.scrollTop = 0));
  await first.getByRole("link").focus();
  await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
  await last.waitFor();
  assert.equal(await first.evaluate((card) => card.contains(document.activeElement)), true);
  await scroller.evaluate((element) => (element.scrollTop = 0));

  // From the card, the keyboard reaches its actions menu, opens and closes it.
  const actions = first.getByRole("button", { name: "Document actions" });
  const focused = (locator) => locator.evaluate((element) => element === document.activeElement);
  await page.keyboard.press("Tab");
  assert.equal(await focused(actions), true);
  await page.keyboard.press("Enter");
  const item = page.getByRole("menuitem", { name: "Edit title and author" });
  await item.waitFor();
  await page.keyboard.press("Escape");
  await item.waitFor({ state: "detached" });
  // The menu kit hands the focus back in a task after the menu is gone.
  await eventually(() => focused(actions), (back) => back, "the focus back on the actions button");

  // Narrowing the filter keeps the element of a card that still matches,
  // though it moves to another row: it is not built again.
  const moving = documentCard(page, "Shelf 12");
  await moving.evaluate((card) => (card.dataset.seenBefore = "yes"));
  await page.getByLabel("Filter documents").fill("shelf 1");
  await page.getByTestId("filter-count").filter({ hasText: "10 of 60" }).waitFor();
  assert.equal(await moving.getAttribute("data-seen-before"), "yes", "the card kept its element");
  assert.deepEqual(
    await page.getByTestId("document-card").locator("h3").allTextContents(),
    Array.from({ length: 10 }, (_, i) => "Shelf 1" + i),
  );

  // A filter matching one card far down shows it first, under the bar.
  await page.getByLabel("Filter documents").fill("shelf 57");
  await page.getByTestId("filter-count").filter({ hasText: "1 of 60" }).waitFor();
  const found = documentCard(page, "Shelf 57");
  await found.waitFor();
  assert.equal(await onScreen(found), true);
  assert.equal(await page.getByTestId("document-card").count(), 1);
  await clearLibrary(app);
});

test("a filter keystroke builds only the cards on screen; the rows below follow, and Tab reaches them", async ({ page, app }) => {
  const titles = await openLongShelf(page, app, "Row");
  const scroller = page.locator("main");
  /** The mounted cards that start below the window. */
  const belowWindow = () =>
    page.evaluate(() => [...document.querySelectorAll('[data-testid="document-card"]')].filter((card) => card.getBoundingClientRect().top >= window.innerHeight).length);
  await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="document-card"]')].some((card) => card.getBoundingClientRect().top >= window.innerHeight));

  await page.getByLabel("Filter documents").fill("row 1");
  await page.getByTestId("filter-count").filter({ hasText: "10 of 60" }).waitFor();
  // Seen as the keystroke's render puts it in the document: the count and
  // the cards change in one commit.
  await page.evaluate(() => {
    window.__atCommit = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (document.querySelector('[data-testid="filter-count"]')?.textContent !== "60 of 60") return;
        observer.disconnect();
        const cards = [...document.querySelectorAll('[data-testid="document-card"]')];
        resolve({ mounted: cards.length, below: cards.filter((card) => card.getBoundingClientRect().top >= window.innerHeight).length });
      });
      observer.observe(document.body, { characterData: true, childList: true, subtree: true });
    });
  });
  await page.getByLabel("Filter documents").fill("");
  const atCommit = await page.evaluate(() => window.__atCommit);
  assert.ok(atCommit.mounted > 0, "the cards on screen are there at once");
  assert.equal(atCommit.below, 0, "no card below the window is built for the keystroke's frame");
  await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="document-card"]')].some((card) => card.getBoundingClientRect().top >= window.innerHeight));
  assert.ok((await belowWindow()) > 0);

  // From the last card on screen, Tab walks on into the rows that followed.
  const onScreen = await page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="document-card"]')].filter((card) => card.getBoundingClientRect().bottom <= window.innerHeight).length,
  );
  const lastOnScreen = documentCard(page, titles[onScreen - 1]);
  await lastOnScreen.getByRole("link").focus();
  await page.keyboard.press("Tab"); // its actions menu
  await page.keyboard.press("Tab");
  const next = documentCard(page, titles[onScreen]);
  assert.equal(await next.evaluate((card) => card.contains(document.activeElement)), true, "Tab reached the next card");
  await scroller.evaluate((element) => (element.scrollTop = 0));
  await clearLibrary(app);
});

test("a card's actions button shows, blurring the cover under it and drawing its icon, only while the card is hovered or holds focus", async ({ page, app }) => {
  await clearLibrary(app);
  await importDirectly(app, [newPdf("Blurred Button.pdf")]);
  await openLibrary(page, app);
  const card = documentCard(page, "Blurred Button");
  const button = card.getByRole("button", { name: "Document actions" });
  const look = () =>
    button.evaluate((element) => {
      const style = getComputedStyle(element);
      return { opacity: style.opacity, blur: style.backdropFilter, icon: style.contentVisibility };
    });
  const settledLook = (expected) =>
    eventually(look, (seen) => seen.opacity === expected.opacity && seen.blur === expected.blur && seen.icon === expected.icon, "the button's look");
  const hidden = { opacity: "0", blur: "none", icon: "hidden" };
  const shown = { opacity: "1", blur: "blur(8px)", icon: "visible" };
  await page.mouse.move(0, 0);
  await settledLook(hidden);
  await card.hover();
  await settledLook(shown);
  await page.mouse.move(0, 0);
  await settledLook(hidden);
  await card.getByRole("link").focus();
  await settledLook(shown);
  await page.keyboard.press("Tab");
  await settledLook(shown);
  await clearLibrary(app);
});

/** A 4-page book in a notebook of its own, read up to page `page`. */
async function bookBeingRead(app, fileName, notebookTitle, page) {
  const [document] = await importDirectly(app, [newPdf(fileName, { pages: 4 })]);
  await app.invoke("update_document_meta", { id: document.id, pageCount: 4 });
  const notebook = await app.invoke("create_notebook", { title: uniqueText(notebookTitle) });
  await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
  await app.invoke("update_reading_position", {
    id: document.id,
    notebookId: notebook.id,
    anchor: JSON.stringify({ kind: "pdf", page, offset: 0 }),
  });
  return { document, notebook };
}

test("a document's title and author are edited, its progress reset, and it is removed", async ({ page, app }) => {
  const { document, notebook } = await bookBeingRead(app, "Editable Book (Some Person).pdf", "Reading notebook", 3);
  await openLibrary(page, app);
  const card = documentCard(page, "Editable Book");
  await card.getByText("50%").waitFor();

  // The clean-up suggestion fills both fields; saving stores them.
  await chooseMenuItem(page, card, "Document actions", "Edit title and author");
  const edit = page.getByRole("dialog", { name: "Title and author" });
  await edit.getByRole("button", { name: "Clean up: “Editable Book” · Some Person" }).click();
  assert.equal(await edit.getByLabel("Title").inputValue(), "Editable Book");
  assert.equal(await edit.getByLabel("Author").inputValue(), "Some Person");
  await edit.getByLabel("Title").fill("Edited Book");
  await edit.getByLabel("Title").press("Enter");
  await edit.waitFor({ state: "detached" });
  const edited = documentCard(page, "Edited Book");
  await edited.getByText("Some Person · 4 p.").waitFor();

  await chooseMenuItem(page, edited, "Document actions", "Reset reading progress");
  const reset = page.getByRole("alertdialog", { name: "Start “Edited Book” over?" });
  await reset.getByRole("button", { name: "Reset progress" }).click();
  await notice(page, "“Edited Book” starts from the beginning again").waitFor();
  await edited.getByText("50%").waitFor({ state: "detached" });

  await chooseMenuItem(page, edited, "Document actions", "Remove from library");
  await page.getByRole("alertdialog", { name: "Remove “Edited Book”?" }).getByRole("button", { name: "Remove source" }).click();
  await edited.waitFor({ state: "detached" });
  const left = await app.invoke("list_documents");
  assert.equal(left.some((d) => d.id === document.id), false);
});

test("notebooks are created, renamed and deleted through their dialogs", async ({ page, app }) => {
  const [document] = await importDirectly(app, [newPdf("Attached Book.pdf")]);
  const title = uniqueText("Cognitive Psychology");
  await openLibrary(page, app);
  await page.getByRole("button", { name: "New notebook" }).first().click();
  const create = page.getByRole("dialog", { name: "New notebook" });
  assert.equal(await create.getByRole("button", { name: "Create" }).isDisabled(), true);
  await create.getByPlaceholder("e.g. Cognitive Psychology").fill("  " + title + "  ");
  await create.getByRole("button", { name: "Create" }).click();
  await create.waitFor({ state: "detached" });

  const [created] = (await app.invoke("list_notebooks")).filter((n) => n.title === title);
  assert.ok(created, "the notebook is stored with its trimmed title");
  await app.invoke("attach_document_to_notebook", { notebookId: created.id, documentId: document.id });
  await page.reload();
  await page.getByRole("tab", { name: "Notebooks" }).click();
  const card = notebookCard(page, title);
  await card.getByText("1 source · 0 cards").waitFor();

  await chooseMenuItem(page, card, "Notebook actions", "Rename");
  const rename = page.getByRole("dialog", { name: "Rename notebook" });
  await rename.getByLabel("Notebook title").fill("Renamed " + title);
  await rename.getByLabel("Notebook title").press("Enter");
  const renamed = notebookCard(page, "Renamed " + title);
  await renamed.waitFor();

  // The tab is remembered.
  await page.reload();
  await renamed.waitFor();

  await chooseMenuItem(page, renamed, "Notebook actions", "Delete notebook");
  const remove = page.getByRole("alertdialog", { name: `Delete “Renamed ${title}”?` });
  await remove.getByText("All 0 cards, their review history, tags and links will be deleted permanently.").waitFor();
  await remove.getByRole("button", { name: "Delete" }).click();
  await renamed.waitFor({ state: "detached" });
  assert.equal((await app.invoke("list_notebooks")).some((n) => n.id === created.id), false);
});

test("a deleted notebook's excerpts leave the count on its document's card", async ({ page, app }) => {
  const [document] = await importDirectly(app, [newPdf("Counted Book.pdf")]);
  const notebooks = [];
  for (const [label, excerpts] of [["Counted A", 2], ["Counted B", 1]]) {
    const notebook = await app.invoke("create_notebook", { title: uniqueText(label) });
    await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
    for (let i = 0; i < excerpts; i++) {
      await app.invoke("create_excerpt", { notebookId: notebook.id, documentId: document.id, excerptText: label + " " + i, color: "blue" });
    }
    notebooks.push(notebook);
  }
  await openLibrary(page, app);
  await page.getByRole("tab", { name: "Documents" }).click();
  const book = documentCard(page, document.title);
  await book.getByText("3 exc.", { exact: true }).waitFor();

  await page.getByRole("tab", { name: "Notebooks" }).click();
  await chooseMenuItem(page, notebookCard(page, notebooks[0].title), "Notebook actions", "Delete notebook");
  await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
  await notebookCard(page, notebooks[0].title).waitFor({ state: "detached" });
  await page.getByRole("tab", { name: "Documents" }).click();
  await book.getByText("1 exc.", { exact: true }).waitFor();
});

test("a title holding markup is shown as text", async ({ page, app }) => {
  const markup = "<img src=x onerror=alert(1)>";
  const [document] = await importDirectly(app, [newPdf("Markup.pdf")]);
  await app.invoke("update_document_meta", { id: document.id, title: markup + " Book", authors: "<b>bold</b>" });
  let alerted = false;
  page.on("dialog", async (dialog) => {
    alerted = true;
    await dialog.dismiss();
  });
  await openLibrary(page, app);
  const card = documentCard(page, markup + " Book");
  await card.waitFor();
  assert.equal(await card.locator("h3").textContent(), markup + " Book");
  await card.getByText("<b>bold</b>").waitFor();
  assert.equal(await page.locator('img[src="x"], b').count(), 0);
  await chooseMenuItem(page, card, "Document actions", "Remove from library");
  await page.getByRole("alertdialog", { name: `Remove “${markup} Book”?` }).waitFor();
  assert.equal(await page.locator('img[src="x"]').count(), 0);
  assert.equal(alerted, false);
});

test("a title of one unbroken word stays inside its card on both tabs", async ({ page, app }) => {
  await clearLibrary(app);
  const unbroken = "\u05D0".repeat(300) + uniqueText("w").replace(/\W/g, "");
  const [wide, plain] = await importDirectly(app, [newPdf("Unbroken.pdf"), newPdf("Plain.pdf")]);
  await app.invoke("update_document_meta", { id: wide.id, title: unbroken });
  await app.invoke("update_document_meta", { id: plain.id, title: "Plain book" });
  await app.invoke("create_notebook", { title: unbroken });
  await app.invoke("create_notebook", { title: "Plain notebook" });
  await openLibrary(page, app);
  const widths = (cards) => cards.evaluateAll((elements) => elements.map((element) => Math.round(element.getBoundingClientRect().width)));
  for (const [tab, testId, plainTitle] of [
    ["Documents", "document-card", "Plain book"],
    ["Notebooks", "notebook-card", "Plain notebook"],
  ]) {
    await page.getByRole("tab", { name: tab }).click();
    await page.getByTestId(testId).filter({ hasText: plainTitle }).waitFor();
    const [first, second] = await widths(page.getByTestId(testId));
    assert.equal(first, second, `${tab}: the cards keep one width`);
    const overflowing = await page.getByTestId(testId).evaluateAll((elements) =>
      elements.filter((element) => element.scrollWidth > element.clientWidth + 1 || element.getBoundingClientRect().right > window.innerWidth).length,
    );
    assert.equal(overflowing, 0, `${tab}: no card is wider than its place`);
  }
});

test("the resume strip leads back to the book read last and to the due cards", async ({ page, app }) => {
  const [earlier, last] = await importDirectly(app, [newPdf("Read Earlier.pdf"), newPdf("Read Last.pdf")]);
  const notebook = await app.invoke("create_notebook", { title: uniqueText("Resume notebook") });
  for (const document of [earlier, last]) {
    await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
    await app.invoke("mark_document_opened", { id: document.id, notebookId: notebook.id });
  }
  await app.invoke("create_excerpt", { notebookId: notebook.id, documentId: last.id, excerptText: "Due at once", color: "yellow" });
  // Other tests share the library: the expectation follows the stored rows.
  const documents = await app.invoke("list_documents");
  const latest = documents.reduce((a, d) => ((d.lastOpenedAt ?? -1) > (a.lastOpenedAt ?? -1) ? d : a));
  const due = (await app.invoke("list_notebooks")).reduce((sum, n) => sum + n.dueCount, 0);
  assert.equal(latest.id, last.id);

  await openLibrary(page, app);
  const strip = page.getByTestId("resume-strip");
  await strip.getByText(due + " due cards").waitFor();
  assert.equal(await strip.getByRole("link", { name: /Ready to review/ }).getAttribute("href"), "/review");

  await page.getByRole("tab", { name: "Notebooks" }).click();
  const card = notebookCard(page, notebook.title);
  await card.getByText("2 sources · 1 card").waitFor();
  await card.getByText("1 due", { exact: true }).waitFor();

  await page.getByRole("tab", { name: "Documents" }).click();
  await strip.getByRole("link", { name: /Continue reading/ }).filter({ hasText: "Read Last" }).click();
  await page.waitForURL((url) => url.pathname === "/notebook/" + notebook.id);
  assert.equal(new URL(page.url()).searchParams.get("doc"), last.id);
});

test("edits that change nothing send nothing and close their dialogs", async ({ page, app }) => {
  await importDirectly(app, [newPdf("Unchanged Book.pdf")]);
  const notebook = await app.invoke("create_notebook", { title: uniqueText("Steady notebook") });
  await openLibrary(page, app);
  const calls = recordCalls(page);

  await chooseMenuItem(page, documentCard(page, "Unchanged Book"), "Document actions", "Edit title and author");
  const edit = page.getByRole("dialog", { name: "Title and author" });
  await edit.getByRole("button", { name: "Save" }).click();
  await edit.waitFor({ state: "detached" });

  await page.getByRole("tab", { name: "Notebooks" }).click();
  const rename = page.getByRole("dialog", { name: "Rename notebook" });
  for (const text of ["  " + notebook.title + " ", "   ", "Retitled " + notebook.title]) {
    await chooseMenuItem(page, notebookCard(page, notebook.title), "Notebook actions", "Rename");
    await rename.getByLabel("Notebook title").fill(text);
    await rename.getByLabel("Notebook title").press("Enter");
    await rename.waitFor({ state: "detached" });
  }
  // Only the real change went out; calls leave in order, so none is pending.
  await notebookCard(page, "Retitled " + notebook.title).waitFor();
  assert.deepEqual(
    calls.filter((name) => name === "update_document_meta" || name === "rename_notebook"),
    ["rename_notebook"],
  );
});

test("each library dialog reports its failure with the backend's text", async ({ page, app }) => {
  const [document] = await importDirectly(app, [newPdf("Stubborn Book.pdf", { pages: 4 })]);
  await app.invoke("update_document_meta", { id: document.id, pageCount: 4 });
  const notebook = await app.invoke("create_notebook", { title: uniqueText("Stubborn notebook") });
  await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
  await app.invoke("update_reading_position", {
    id: document.id,
    notebookId: notebook.id,
    anchor: JSON.stringify({ kind: "pdf", page: 2, offset: 0 }),
  });
  const cause = "database error: disk I/O error";
  const onDocument = (item) => async (page) => chooseMenuItem(page, documentCard(page, "Stubborn Book"), "Document actions", item);
  const onNotebook = (item) => async (page) => {
    await page.getByRole("tab", { name: "Notebooks" }).click();
    await chooseMenuItem(page, notebookCard(page, notebook.title), "Notebook actions", item);
  };
  const cases = [
    {
      command: "update_document_meta",
      open: onDocument("Edit title and author"),
      act: async (page) => page.getByRole("dialog", { name: "Title and author" }).getByLabel("Author").fill("Someone"),
      confirm: (page) => page.getByRole("dialog", { name: "Title and author" }).getByRole("button", { name: "Save" }),
      text: "Could not save: ",
    },
    {
      command: "reset_reading_progress",
      open: onDocument("Reset reading progress"),
      confirm: (page) => page.getByRole("alertdialog").getByRole("button", { name: "Reset progress" }),
      text: "Could not reset: ",
    },
    {
      command: "remove_document",
      open: onDocument("Remove from library"),
      confirm: (page) => page.getByRole("alertdialog").getByRole("button", { name: "Remove source" }),
      text: "Could not remove: ",
    },
    {
      command: "rename_notebook",
      open: onNotebook("Rename"),
      act: async (page) => page.getByRole("dialog", { name: "Rename notebook" }).getByLabel("Notebook title").fill("Other title"),
      confirm: (page) => page.getByRole("dialog", { name: "Rename notebook" }).getByRole("button", { name: "Rename" }),
      text: "Could not rename: ",
    },
    {
      command: "delete_notebook",
      open: onNotebook("Delete notebook"),
      confirm: (page) => page.getByRole("alertdialog").getByRole("button", { name: "Delete" }),
      text: "Could not delete: ",
    },
    {
      command: "create_notebook",
      open: async (page) => page.getByRole("button", { name: "New notebook" }).first().click(),
      act: async (page) => page.getByPlaceholder("e.g. Cognitive Psychology").fill("Doomed notebook"),
      confirm: (page) => page.getByRole("dialog", { name: "New notebook" }).getByRole("button", { name: "Create" }),
      text: "Could not create notebook: ",
    },
  ];
  for (const { command, open, act, confirm, text } of cases) {
    await openLibrary(page, app);
    await failCalls(page, command, cause);
    await open(page);
    await act?.(page);
    await confirm(page).click();
    await notice(page, text + cause).waitFor();
    await page.unroute("**/ipc/" + command);
  }
  // Nothing was changed by any of them.
  const [stored] = (await app.invoke("list_documents")).filter((d) => d.id === document.id);
  assert.equal(stored.authors, null);
  assert.ok(stored.readingPosition);
  assert.ok((await app.invoke("list_notebooks")).some((n) => n.id === notebook.id && n.title === notebook.title));
});

test("from the keyboard each card action opens its dialog, and closing it hands the focus back to the actions button", async ({ page, app }) => {
  const { document, notebook } = await bookBeingRead(app, "Keyboard Book.pdf", "Keyboard notebook", 2);
  const onDocuments = { tab: "Documents", card: () => documentCard(page, "Keyboard Book"), menu: "Document actions" };
  const onNotebooks = { tab: "Notebooks", card: () => notebookCard(page, notebook.title), menu: "Notebook actions" };
  const cases = [
    { ...onDocuments, item: "Edit title and author", dialog: () => page.getByRole("dialog", { name: "Title and author" }) },
    { ...onDocuments, item: "Reset reading progress", dialog: () => page.getByRole("alertdialog", { name: "Start “Keyboard Book” over?" }) },
    { ...onDocuments, item: "Remove from library", dialog: () => page.getByRole("alertdialog", { name: "Remove “Keyboard Book”?" }) },
    { ...onNotebooks, item: "Rename", dialog: () => page.getByRole("dialog", { name: "Rename notebook" }) },
    { ...onNotebooks, item: "Delete notebook", dialog: () => page.getByRole("alertdialog", { name: `Delete “${notebook.title}”?` }) },
  ];
  const focusedName = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      return element === null || element === document.body ? "the page body" : element.getAttribute("aria-label") ?? element.textContent;
    });
  for (const { tab, card, menu, item, dialog } of cases) {
    for (const close of ["Escape", "Cancel"]) {
      const what = `${item}, closed by ${close}`;
      await openLibrary(page, app);
      await page.getByRole("tab", { name: tab }).click();
      await card().getByRole("link").focus();
      await page.keyboard.press("Tab");
      assert.equal(await focusedName(), menu, what);
      await page.keyboard.press("Enter");
      await page.getByRole("menu").waitFor();
      await eventually(() => page.getByRole("menu").evaluate((menu) => menu.contains(document.activeElement)), (inside) => inside, "the focus in the menu");
      // The item is reached as ArrowDown would reach it; Enter chooses it.
      await page.getByRole("menuitem", { name: item, exact: true }).focus();
      assert.equal((await focusedName())?.trim(), item, what);
      await page.keyboard.press("Enter");
      await dialog().waitFor();
      if (close === "Escape") await page.keyboard.press("Escape");
      else await dialog().getByRole("button", { name: "Cancel" }).press("Enter");
      await dialog().waitFor({ state: "detached" });
      await eventually(focusedName, (name) => name === menu, `the focus back on the ${menu} button after ${what}`);
      assert.equal(new URL(page.url()).pathname, "/library", "Escape closed only the dialog");
    }
  }
  // Nothing was changed by any of them.
  const [stored] = (await app.invoke("list_documents")).filter((d) => d.id === document.id);
  assert.equal(stored.title, "Keyboard Book");
  assert.ok(stored.readingPosition);
  assert.ok((await app.invoke("list_notebooks")).some((n) => n.id === notebook.id && n.title === notebook.title));
});

test("a dialog opened by a button or a shortcut hands the focus back to what held it when it closes", async ({ page, app }) => {
  await importDirectly(app, [newPdf("Focus Book.pdf")]);
  const focusedName = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      return element === null || element === document.body ? "the page body" : (element.getAttribute("aria-label") ?? element.textContent).trim();
    });
  const cases = [
    {
      what: "the new notebook dialog",
      opener: () => page.getByRole("button", { name: "New notebook" }).first(),
      open: () => page.keyboard.press("Enter"),
      dialog: () => page.getByRole("dialog", { name: "New notebook" }),
    },
    {
      what: "the command palette",
      opener: () => documentCard(page, "Focus Book").getByRole("link"),
      open: () => page.keyboard.press("Control+k"),
      dialog: () => page.getByTestId("command-palette"),
    },
    {
      what: "the shortcut reference opened from the palette",
      opener: () => page.getByRole("button", { name: "Import", exact: true }),
      open: async () => {
        await page.keyboard.press("Control+k");
        const input = page.getByTestId("command-palette").getByRole("combobox");
        await input.waitFor();
        await input.fill("y");
        const activeOption = () => input.evaluate((element) => document.getElementById(element.getAttribute("aria-activedescendant") ?? "")?.textContent);
        await eventually(activeOption, (text) => text !== undefined, "an option of the palette active");
        for (let step = 0; step < 10 && (await activeOption()) !== "Keyboard shortcuts"; step++) await page.keyboard.press("ArrowDown");
        await page.keyboard.press("Enter");
      },
      dialog: () => page.getByRole("dialog", { name: "Keyboard shortcuts" }),
    },
  ];
  for (const { what, opener, open, dialog } of cases) {
    await openLibrary(page, app);
    await opener().focus();
    const name = await focusedName();
    await open();
    await dialog().waitFor();
    await eventually(() => dialog().evaluate((element) => element.contains(document.activeElement)), (inside) => inside, `the focus in ${what}`);
    await page.keyboard.press("Escape");
    await dialog().waitFor({ state: "detached" });
    await eventually(focusedName, (back) => back === name, `the focus back on "${name}" after ${what} closed`);
  }
});

test("every stop Tab reaches on the library and search screens shows that it holds the focus", async ({ page, app }) => {
  await importDirectly(app, Array.from({ length: 7 }, (_, i) => newPdf(`Tab Stop ${i}.pdf`)));
  // The look of a stop: its own ring, or its field group's. Transitions are
  // run to their end first, so that each look is the settled one.
  const lookOf = (element) => {
    const target = element.closest('[data-slot="input-group"]') ?? element;
    for (const animation of target.getAnimations()) animation.finish();
    const style = getComputedStyle(target);
    const outline = style.outlineStyle === "none" ? "none" : [style.outlineStyle, style.outlineWidth, style.outlineColor].join(" ");
    return [outline, style.boxShadow, style.borderColor].join(" ");
  };
  const screens = [
    { path: "/library", ready: () => documentCard(page, "Tab Stop 0").waitFor(), stops: 14 },
    { path: "/search?q=stop", ready: () => page.getByRole("tab", { name: /^In documents/ }).waitFor(), stops: 10 },
  ];
  const unmarked = [];
  for (const { path, ready, stops } of screens) {
    await page.goto(app.pageUrl(path));
    await ready();
    await page.evaluate(() => document.activeElement?.blur?.());
    for (let stop = 0; stop < stops; stop++) {
      await page.keyboard.press("Tab");
      const seen = await page.evaluateHandle(() => document.activeElement);
      if (await seen.evaluate((element) => element === document.body)) continue;
      const name = await seen.evaluate((element) => element.getAttribute("aria-label") ?? element.getAttribute("role") ?? element.textContent.slice(0, 30));
      const focusedLook = await seen.evaluate(lookOf);
      await seen.evaluate((element) => element.blur());
      const restingLook = await seen.evaluate(lookOf);
      await seen.evaluate((element) => element.focus({ focusVisible: true }));
      if (focusedLook === restingLook) unmarked.push(path + ": " + name);
    }
  }
  assert.deepEqual(unmarked, [], "stops that look the same with and without the focus");
});
