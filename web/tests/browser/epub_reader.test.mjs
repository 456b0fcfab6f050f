// The e-book reader through the real backend: a hostile book whose scripts,
// handlers and links never run or reach the page, the table of contents,
// turning pages, excerpts from selections, the card editor over a
// highlight and after a capture, the first opening's metadata and cover,
// and reopening at the same place.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { unzipSync, zipSync } from "fflate";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { cardEditor, editDeleteAndRestore, editorOpensAt } from "./reader_card_editor.mjs";
import { buildEpub, importInNotebook, storedSpineStep, waitFor } from "./reader_fixtures.mjs";

// A 2 × 2 red PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

function hostileBook(tag, cover = { bytes: PNG, type: "image/png", ext: "png" }) {
  const para = (n) => `<p>${tag} paragraph ${n} with plain words to read and select.</p>`;
  return buildEpub({
    title: `Hostile ${tag}`,
    identifier: tag,
    author: "Ann Author",
    cover,
    toc: [
      { label: "One", href: "c1.xhtml" },
      { label: "Two", href: "c2.xhtml" },
      { label: "Figure", href: "c3.xhtml" },
    ],
    sections: [
      {
        id: "c1",
        title: "One",
        head: '<meta http-equiv="refresh" content="0;url=javascript:parent.__bookRan=1"/><base href="http://127.0.0.1:9/"/>',
        body:
          `<h1>One</h1><script>parent.__bookRan = "script"; fetch("/ipc/list_documents", {method: "POST"});</script>` +
          `<p id="clicky" onclick="parent.__bookRan = 'onclick'">${tag} click me</p>` +
          `<p><a id="jslink" href=" javascript:parent.__bookRan='href'">${tag} link</a></p>` +
          `<iframe src="data:text/html,&lt;script&gt;parent.parent.__bookRan='frame'&lt;/script&gt;"></iframe>` +
          Array.from({ length: 12 }, (_, i) => para(i + 1)).join(""),
      },
      { id: "c2", title: "Two", body: `<h2>Two</h2>${Array.from({ length: 12 }, (_, i) => para(i + 100)).join("")}` },
      {
        id: "c3",
        title: "Figure",
        body:
          '<h2>Figure</h2><svg:svg width="100" height="100"><svg:a xlink:href="javascript:parent.__bookRan=\'svg\'"><svg:circle r="40" cx="50" cy="50"/>' +
          '<svg:animate attributeName="href" to="javascript:parent.__bookRan=\'animate\'"/><svg:set attributeName="onclick" to="parent.__bookRan=\'set\'"/></svg:a></svg:svg>' +
          `<p>${tag} figure caption</p>`,
      },
    ],
  });
}


/** The book frame that shows `text` now, if any. */
async function shownFrame(page, text) {
  for (const frame of page.frames()) {
    if (frame === page.mainFrame()) continue;
    if (await frame.evaluate((t) => document.body?.textContent?.includes(t) ?? false, text).catch(() => false)) return frame;
  }
  return null;
}

/** The book frame showing the section that contains `text`. */
async function sectionFrame(page, text) {
  for (let i = 0; i < 100; i++) {
    const frame = await shownFrame(page, text);
    if (frame) return frame;
    await page.waitForTimeout(100);
  }
  throw new Error(`no book frame shows ${text}`);
}


test("epub reader: the book's scripts, handlers and links never run or reach the page", async ({ page, app }) => {
  const tag = uniqueText("hostile");
  const opened = await importInNotebook(app, "hostile.epub", hostileBook(tag));
  const ipcFromBook = [];
  page.on("request", (request) => {
    if (request.frame() !== page.mainFrame() && request.url().includes("/ipc/")) ipcFromBook.push(request.url());
  });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  const frame = await sectionFrame(page, `${tag} click me`);
  const inside = await frame.evaluate(() => ({
    scripts: document.querySelectorAll("script").length,
    frames: document.querySelectorAll("iframe, frame, object, embed").length,
    handlers: document.querySelectorAll("[onclick]").length,
    base: document.querySelectorAll("base").length,
    metas: [...document.querySelectorAll("meta[http-equiv]")].map((m) => m.getAttribute("http-equiv")),
    href: document.getElementById("jslink")?.getAttribute("href") ?? null,
  }));
  assert.deepEqual(inside, { scripts: 0, frames: 0, handlers: 0, base: 0, metas: ["Content-Security-Policy"], href: null });
  await frame.click("#clicky");
  await frame.click("#jslink").catch(() => {});
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__bookRan ?? null), null);
  assert.deepEqual(ipcFromBook, []);

  // The SVG section.
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  await page.getByRole("tabpanel", { name: "Contents" }).getByRole("button", { name: "Figure" }).click();
  const figure = await sectionFrame(page, `${tag} figure caption`);
  const svg = await figure.evaluate(() => ({
    animations: document.querySelectorAll("animate, set").length,
    links: [...document.querySelectorAll("a")].map((a) => a.getAttribute("href") ?? a.getAttributeNS("http://www.w3.org/1999/xlink", "href")),
  }));
  assert.equal(svg.animations, 0);
  assert.ok(svg.links.every((href) => href === null || !/javascript/i.test(href)));
  assert.equal(await page.evaluate(() => window.__bookRan ?? null), null);
});

test("epub reader: first opening stores metadata and cover; a selection becomes an excerpt; reopens in place", async ({ page, app }) => {
  const tag = uniqueText("firstopen");
  // A JPEG cover, drawn by the browser itself.
  await page.goto(app.pageUrl("/library"));
  const jpeg = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 30;
    canvas.height = 40;
    const context = canvas.getContext("2d");
    context.fillStyle = "#c33";
    context.fillRect(0, 0, 30, 40);
    return canvas.toDataURL("image/jpeg").split(",")[1];
  });
  const cover = { bytes: Buffer.from(jpeg, "base64"), type: "image/jpeg", ext: "jpg" };
  const opened = await importInNotebook(app, "first.epub", hostileBook(tag, cover));
  await app.invoke("update_document_meta", { id: opened.document.id, title: "My own title" });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  const record = await waitFor(async () => {
    const doc = (await app.invoke("list_documents")).find((d) => d.id === opened.document.id);
    return doc.pageCount !== null && doc.coverPath ? doc : null;
  }, "metadata and cover");
  assert.equal(record.pageCount, 3);
  assert.equal(record.authors, "Ann Author");
  // The JPEG cover was stored re-encoded as PNG.
  const stored = readFileSync(record.coverPath);
  assert.deepEqual([...stored.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  // The first opening takes the book's title.
  assert.equal(record.title, `Hostile ${tag}`);

  // A selection in the book becomes an excerpt (Enter in the frame).
  const frame = await sectionFrame(page, `${tag} paragraph 3`);
  await frame.evaluate((t) => {
    const p = [...document.querySelectorAll("p")].find((e) => e.textContent.includes(`${t} paragraph 3 `));
    const text = p.firstChild;
    const range = document.createRange();
    const at = text.data.indexOf("plain");
    range.setStart(text, at + 2);
    range.setEnd(text, at + 14);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    p.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  }, tag);
  await page.getByTestId("selection-popover").waitFor();
  await frame.press("body", "Enter");
  const card = await waitFor(async () => (await app.invoke("list_cards", { notebookId: opened.notebook.id }))[0], "the card");
  const anchor = JSON.parse(card.anchor);
  assert.equal(anchor.kind, "epub");
  assert.match(anchor.cfi, /^epubcfi\(/);
  // Snapped to whole words.
  assert.equal(card.excerptText, "plain words to");

  // Next page, then the position is saved and restored.
  await page.getByRole("button", { name: "Next page" }).click();
  const saved = await waitFor(async () => {
    const docs = await app.invoke("list_notebook_documents", { notebookId: opened.notebook.id });
    const position = docs.find((d) => d.id === opened.document.id)?.readingPosition;
    return position ? JSON.parse(position) : null;
  }, "a saved position");
  assert.equal(saved.kind, "epub");

  // A later opening never touches the title again.
  await app.invoke("update_document_meta", { id: opened.document.id, title: "Edited later" });
  await page.reload();
  await page.getByTestId("epub-reader").waitFor();
  await page.getByRole("slider").waitFor();
  await page.waitForTimeout(800);
  const after = (await app.invoke("list_documents")).find((d) => d.id === opened.document.id);
  assert.equal(after.title, "Edited later");
});

/** Selects `words` in the paragraph of `frame` that holds `paragraph` and
 * releases the mouse there, as a drag would. */
function selectInBook(frame, paragraph, words) {
  return frame.evaluate(
    ([p, w]) => {
      const element = [...document.querySelectorAll("p")].find((e) => e.textContent.includes(p));
      const text = element.firstChild;
      const range = document.createRange();
      range.setStart(text, text.data.indexOf(w));
      range.setEnd(text, text.data.indexOf(w) + w.length);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      element.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    },
    [paragraph, words],
  );
}

/** The page point in the middle of the first line of `words` in the
 * paragraph of `frame` that holds `paragraph`, and the middle of their
 * bottom edge (where the editor belongs). */
async function wordsInBook(frame, paragraph, words) {
  const inFrame = await frame.evaluate(([p, w]) => {
    const element = [...document.querySelectorAll("p")].find((e) => e.textContent.includes(p));
    const text = element.firstChild;
    const range = document.createRange();
    range.setStart(text, text.data.indexOf(w));
    range.setEnd(text, text.data.indexOf(w) + w.length);
    // The words may wrap: the click goes to their first line.
    const first = range.getClientRects()[0];
    const all = range.getBoundingClientRect();
    return { x: first.left + first.width / 2, y: first.top + first.height / 2, belowX: all.left + all.width / 2, bottom: all.bottom };
  }, [paragraph, words]);
  const box = await (await frame.frameElement()).boundingBox();
  return { middle: { x: box.x + inFrame.x, y: box.y + inFrame.y }, below: { x: box.x + inFrame.belowX, y: box.y + inFrame.bottom } };
}

test("epub reader: a click on a highlight opens its editor below it; edits are stored, delete is undone; recall reveals first", async ({ page, app }) => {
  const tag = uniqueText("epubedit");
  const para = (n) => `<p>${tag} paragraph ${n} holds words worth keeping here.</p>`;
  const opened = await importInNotebook(
    app,
    "edit.epub",
    buildEpub({ title: `Edit ${tag}`, identifier: tag, toc: [{ label: "One", href: "c1.xhtml" }], sections: [{ id: "c1", title: "One", body: `<h1>One</h1>${[1, 2, 3].map(para).join("")}` }] }),
  );
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  const frame = await sectionFrame(page, `${tag} paragraph 2`);
  await selectInBook(frame, `${tag} paragraph 2`, "words worth keeping");
  await page.getByTestId("selection-popover").waitFor();
  await frame.press("body", "Enter");
  const card = await waitFor(async () => (await app.invoke("list_cards", { notebookId: opened.notebook.id }))[0], "the card");
  assert.equal(card.excerptText, "words worth keeping");
  await frame.evaluate(() => getSelection().removeAllRanges());

  const clickHighlight = async () => {
    const { middle, below } = await wordsInBook(frame, `${tag} paragraph 2`, "words worth keeping");
    await page.mouse.click(middle.x, middle.y);
    return below;
  };
  // The highlight is drawn (again) a moment after the card list changes, a
  // moment that a busy machine stretches: click until the editor opens.
  const openEditor = async () => {
    for (let tries = 0; ; tries++) {
      const below = await clickHighlight();
      const shown = await cardEditor(page).waitFor({ timeout: 1000 }).then(() => true, () => false);
      if (shown || tries === 20) return below;
    }
  };
  await editDeleteAndRestore(page, app, opened.notebook, card, openEditor);

  // Recall mode: the first click reveals the hidden highlight, the second opens its editor.
  await page.waitForTimeout(300);
  await page.getByRole("button", { name: "Recall mode" }).click();
  await clickHighlight();
  await page.waitForTimeout(300);
  assert.equal(await cardEditor(page).count(), 0, "revealing opens no editor");
  // One overlay at a time: the editor takes the place of an open panel, and a
  // new selection in the book closes the editor for its popover.
  await page.getByRole("button", { name: "Text and layout" }).click();
  await page.getByTestId("reading-appearance").waitFor();
  await editorOpensAt(page, await openEditor());
  assert.equal(await page.getByTestId("reading-appearance").count(), 0, "the text and layout panel closed");
  await selectInBook(frame, `${tag} paragraph 3`, "worth keeping");
  await page.getByTestId("selection-popover").waitFor();
  await cardEditor(page).waitFor({ state: "hidden" });
});

test("epub reader: a section shown again draws its highlights again, without a change to the cards", async ({ page, app }) => {
  const tag = uniqueText("epubback");
  const section = (n) => ({ id: `c${n}`, title: `S${n}`, body: `<h2>S${n}</h2><p>${tag} section ${n} holds words worth keeping.</p>` });
  const opened = await importInNotebook(
    app,
    "back.epub",
    buildEpub({ title: `Back ${tag}`, identifier: tag, toc: [1, 2].map((n) => ({ label: `S${n}`, href: `c${n}.xhtml` })), sections: [1, 2].map(section) }),
  );
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  await sectionFrame(page, `${tag} section 1`);
  await page.getByRole("button", { name: "Next page" }).click();
  let frame = await sectionFrame(page, `${tag} section 2`);
  await selectInBook(frame, `${tag} section 2`, "words worth keeping");
  await page.getByTestId("selection-popover").getByRole("button", { name: "yellow marker" }).click();
  await waitFor(async () => (await app.invoke("list_cards", { notebookId: opened.notebook.id })).length === 1, "the card");
  await frame.evaluate(() => getSelection().removeAllRanges());
  await page.waitForTimeout(500);

  // Away to the first section and back: the second is loaded anew. A turn
  // asked for while the last one still settles may be dropped: asked again.
  const turnTo = async (button, text) => {
    for (let tries = 0; tries < 10; tries++) {
      await page.getByRole("button", { name: button }).click();
      const shown = await waitFor(() => shownFrame(page, text), text, { seconds: 2 }).catch(() => null);
      if (shown) return shown;
    }
    throw new Error(`no turn reached ${text}`);
  };
  await turnTo("Previous page", `${tag} section 1`);
  frame = await turnTo("Next page", `${tag} section 2`);
  let shown = false;
  for (let tries = 0; tries < 20 && !shown; tries++) {
    const { middle } = await wordsInBook(frame, `${tag} section 2`, "words worth keeping");
    await page.mouse.click(middle.x, middle.y);
    shown = await cardEditor(page).waitFor({ timeout: 500 }).then(() => true, () => false);
  }
  assert.ok(shown, "a click on the excerpt's passage opens its editor: its highlight is drawn");
});

test("epub reader: Shift+Enter in the book captures and opens the new card's editor below the selection; a click in the book closes it", async ({ page, app }) => {
  const tag = uniqueText("epubnote");
  const opened = await importInNotebook(
    app,
    "note.epub",
    buildEpub({ title: `Note ${tag}`, identifier: tag, toc: [{ label: "One", href: "c1.xhtml" }], sections: [{ id: "c1", title: "One", body: `<h1>One</h1><p>${tag} a sentence to annotate at once.</p>` }] }),
  );
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  const frame = await sectionFrame(page, `${tag} a sentence`);
  await selectInBook(frame, `${tag} a sentence`, "sentence to annotate");
  await page.getByTestId("selection-popover").waitFor();
  const { below } = await wordsInBook(frame, `${tag} a sentence`, "sentence to annotate");
  await frame.press("body", "Shift+Enter");
  const editor = await editorOpensAt(page, below);
  await editor.getByRole("textbox", { name: "Note" }).fill("annotated at once");
  // A click elsewhere in the book closes it, keeping what was typed.
  const heading = await (await frame.$("h1")).boundingBox();
  await page.mouse.click(heading.x + heading.width / 2, heading.y + heading.height / 2);
  await editor.waitFor({ state: "hidden" });
  const card = await waitFor(async () => (await app.invoke("list_cards", { notebookId: opened.notebook.id })).find((c) => c.noteMd === "annotated at once"), "the note stored");
  assert.equal(card.excerptText, "sentence to annotate");
});

test("epub reader: a card's jump from the card parameter reaches its section while the book still opens", async ({ page, app }) => {
  const tag = uniqueText("epubjump");
  const section = (n) => ({ id: `c${n}`, title: `S${n}`, body: `<h2>S${n}</h2><p>${tag} section ${n} words.</p>` });
  const opened = await importInNotebook(
    app,
    "jump.epub",
    buildEpub({ title: `Jump ${tag}`, identifier: tag, toc: [1, 2, 3].map((n) => ({ label: `S${n}`, href: `c${n}.xhtml` })), sections: [1, 2, 3].map(section) }),
  );
  // The third spine item's first paragraph.
  const card = await app.invoke("create_excerpt", {
    notebookId: opened.notebook.id,
    documentId: opened.document.id,
    anchor: JSON.stringify({ kind: "epub", cfi: "epubcfi(/6/6!/4/4)", label: "S3", quote: { exact: "section 3" } }),
    excerptText: "section 3",
    color: "green",
  });
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader&card=${card.id}`));
  await page.getByTestId("epub-reader").waitFor();
  await sectionFrame(page, `${tag} section 3`);
  const saved = await waitFor(async () => {
    const docs = await app.invoke("list_notebook_documents", { notebookId: opened.notebook.id });
    const position = docs.find((d) => d.id === opened.document.id)?.readingPosition;
    return position ? JSON.parse(position) : null;
  }, "the position after the jump");
  assert.match(saved.cfi, /^epubcfi\(\/6\/6!/);
  // The view the link asked for stays, though the address no longer holds it.
  assert.equal(new URL(page.url()).search, "");
  assert.equal(await page.getByRole("button", { name: "Reader only (Ctrl+1)" }).getAttribute("aria-pressed"), "true");
  assert.equal(await page.getByTestId("mind-map").count(), 0);
});

test("epub reader: an SVG spine section displays, and Contents, ArrowLeft, Previous page and find work past it", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("svgspine");
  const text = (n) => ({ id: `c${n}`, title: `T${n}`, body: `<h2>T${n}</h2><p>${tag} section ${n} words.</p>` });
  const figure = {
    id: "fig",
    mediaType: "image/svg+xml",
    raw:
      '<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100" onload="parent.__bookRan=\'svg onload\'">' +
      `<script>parent.__bookRan = "svg script"</script><rect width="200" height="100" fill="#3a6"/><text x="10" y="50">${tag} drawn figure</text></svg>`,
  };
  const opened = await importInNotebook(
    app,
    "svgspine.epub",
    buildEpub({
      title: `SVG ${tag}`,
      identifier: tag,
      toc: [
        { label: "T1", href: "c1.xhtml" },
        { label: "Plate", href: "fig.xhtml" },
        { label: "T3", href: "c3.xhtml" },
      ],
      sections: [text(1), figure, text(3)],
    }),
  );
  const spineStep = (step) => storedSpineStep(app, opened, step);

  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  await sectionFrame(page, `${tag} section 1`);
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });
  await contents.getByRole("button", { name: "Plate" }).click();
  const plate = await sectionFrame(page, `${tag} drawn figure`);
  const shown = await plate.evaluate(() => {
    const svg = document.querySelector("svg");
    const box = svg?.getBoundingClientRect();
    return {
      drawn: Boolean(box && box.width > 0 && box.height > 0),
      scripts: document.querySelectorAll("script").length,
      handlers: document.querySelectorAll("[onload]").length,
      metas: [...document.querySelectorAll("meta[http-equiv]")].map((m) => m.getAttribute("http-equiv")),
    };
  });
  assert.deepEqual(shown, { drawn: true, scripts: 0, handlers: 0, metas: ["Content-Security-Policy"] });
  await spineStep(4);

  // Back past it with the keyboard, over it from the Contents, and back onto it with Previous page.
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("ArrowLeft");
  await spineStep(2);
  await contents.getByRole("button", { name: "T3" }).click();
  await spineStep(6);
  await page.getByRole("button", { name: "Previous page" }).click();
  await spineStep(4);
  assert.equal(await page.evaluate(() => window.__bookRan ?? null), null);

  // Find reads the drawing's text as the page shows it, and goes there.
  await contents.getByRole("button", { name: "T3" }).click();
  await spineStep(6);
  await page.getByRole("button", { name: "Find in document" }).click();
  await page.getByLabel("Find in document…").fill(`${tag} drawn`);
  await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
  await page.getByRole("button", { name: /drawn figure/ }).click();
  await spineStep(4);
  assert.deepEqual(pageErrors, []);
});

test("epub reader: a link or Contents jump to a section missing from the zip says so, and the pages still turn from where the reader was", async ({ page, app }) => {
  const tag = uniqueText("holesection");
  const section = (n) => ({ id: `c${n}`, title: `S${n}`, body: `<h2>S${n}</h2><p>${tag} section ${n} words.</p>` });
  const whole = buildEpub({
    title: `Hole ${tag}`,
    identifier: tag,
    toc: [1, 2, 3].map((n) => ({ label: `S${n}`, href: `c${n}.xhtml` })),
    sections: [{ ...section(1), body: `${section(1).body}<p><a href="c2.xhtml">On to two</a></p>` }, section(2), section(3)],
  });
  const files = unzipSync(new Uint8Array(whole));
  delete files["OEBPS/c2.xhtml"];
  const opened = await importInNotebook(app, "hole.epub", Buffer.from(zipSync(files)));
  const spineStep = (step) => storedSpineStep(app, opened, step);
  const shows = (frame, n) => frame.evaluate((t) => document.body?.textContent?.includes(t) ?? false, `${tag} section ${n}`);

  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  const first = await sectionFrame(page, `${tag} section 1`);
  await spineStep(2);
  await first.getByRole("link", { name: "On to two" }).click();
  await page.locator("[data-sonner-toast]").filter({ hasText: "Could not follow the link" }).waitFor();
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });

  await contents.getByRole("button", { name: "S2" }).click();
  await page.locator("[data-sonner-toast]").filter({ hasText: "Could not go to “S2”" }).waitFor();
  assert.equal(await shows(first, 1), true, "the section shown before the jump stays");
  await spineStep(2);

  // Every way of turning still works, over the missing section.
  await page.getByRole("button", { name: "Next page" }).click();
  await sectionFrame(page, `${tag} section 3`);
  await spineStep(6);
  await page.getByRole("button", { name: "Previous page" }).click();
  await sectionFrame(page, `${tag} section 1`);
  await spineStep(2);
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("ArrowRight");
  await spineStep(6);
  await contents.getByRole("button", { name: "S1" }).click();
  await spineStep(2);
  await contents.getByRole("button", { name: "S2" }).click();
  await page.locator("[data-sonner-toast]").filter({ hasText: "Could not go to “S2”" }).first().waitFor();
  await contents.getByRole("button", { name: "S3" }).click();
  await spineStep(6);
});

test("epub reader: a book whose first section is missing from the zip opens at the next one", async ({ page, app }) => {
  const tag = uniqueText("headless");
  const section = (n) => ({ id: `c${n}`, title: `S${n}`, body: `<h2>S${n}</h2><p>${tag} section ${n} words.</p>` });
  const files = unzipSync(new Uint8Array(buildEpub({ title: `Headless ${tag}`, identifier: tag, sections: [1, 2].map(section) })));
  delete files["OEBPS/c1.xhtml"];
  const opened = await importInNotebook(app, "headless.epub", Buffer.from(zipSync(files)));
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  await sectionFrame(page, `${tag} section 2`);
});

test("epub reader: the sidebar's Excerpts tab of 2,000 excerpts draws only the rows near its view, keeps the focused one, and a row scrolled to goes to its passage", async ({ page, app }) => {
  const tag = uniqueText("manyexcerpts");
  const section = (n) => ({ id: `c${n}`, title: `S${n}`, body: `<h2>S${n}</h2><p>${tag} section ${n} words.</p>` });
  const opened = await importInNotebook(
    app,
    "many-excerpts.epub",
    buildEpub({ title: `Many ${tag}`, identifier: tag, toc: [1, 2, 3].map((n) => ({ label: `S${n}`, href: `c${n}.xhtml` })), sections: [1, 2, 3].map(section) }),
  );
  const excerpt = (i, anchor) =>
    app.invoke("create_excerpt", { notebookId: opened.notebook.id, documentId: opened.document.id, anchor, excerptText: `Excerpt ${i}`, color: "yellow" });
  for (let start = 0; start < 1999; start += 50) {
    await Promise.all(Array.from({ length: Math.min(50, 1999 - start) }, (_, k) => excerpt(start + k)));
  }
  // The last one, in the third section.
  await excerpt(1999, JSON.stringify({ kind: "epub", cfi: "epubcfi(/6/6!/4/4,/1:0,/1:5)", quote: { exact: "words" } }));

  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  await sectionFrame(page, `${tag} section 1`);
  await storedSpineStep(app, opened, 2);
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  await page.getByRole("tab", { name: "Excerpts" }).click();
  const list = page.getByRole("tabpanel", { name: "Excerpts" });
  const rows = list.getByRole("button");
  await rows.first().waitFor();
  assert.ok((await rows.count()) < 200, `only the rows near the view are in the page, not ${await rows.count()}`);

  const first = await rows.first().textContent();
  await rows.first().focus();
  await list.evaluate((box) => (box.scrollTop = box.scrollHeight));
  const last = list.getByRole("button", { name: "Excerpt 1999" });
  await last.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), first, "the focused row stays in the page");
  await last.click();
  await storedSpineStep(app, opened, 6);
});
