// Where reading aloud starts and stops in the readers, through the real
// backend and the fake read-aloud endpoint: the "Read aloud options" menu
// (on from the current page or section, the stored chapter around it), a
// contents row's chapter action, and a PDF selection read from its place on
// its page.
import assert from "node:assert/strict";
import { eventually, test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { chooseOnlineVoice, importSentencesPdf, openPdfReader } from "./read_aloud_support.mjs";
import { buildEpub, buildPdf, importInNotebook, selectText, waitFor } from "./reader_fixtures.mjs";

const statusText = (page) => page.getByTestId("read-aloud-status").textContent();

/** Waits for the bar to show `sentence`, then asks for the next one. */
async function hearThenSkip(page, sentence) {
  await eventually(() => statusText(page), (text) => text === sentence, `"${sentence}" on the bar`);
  await page.getByTestId("read-aloud-bar").getByRole("button", { name: "Next sentence" }).click();
}

/** Chooses "Read on from …" in the open options menu, hears the current
 * unit's `sentences` and sees reading go on to `next`, then stops. */
async function readOn(page, item, sentences, next) {
  await page.getByRole("menuitem", { name: item }).click();
  for (const sentence of sentences) await hearThenSkip(page, sentence);
  await eventually(() => statusText(page), (text) => text === next, `reading on to "${next}"`);
  await page.getByRole("button", { name: "Stop reading" }).click();
}

test("read aloud: the options menu reads on from this page or the chapter around it; a contents row reads its chapter", async ({ page, app, context, speechEndpoint }) => {
  const tag = uniqueText("chapters").replace(/[^a-z0-9]/gi, "");
  const say = (page, n) => `Page ${page} ${tag} sentence ${n}.`;
  const pages = [1, 2, 3, 4].map((p) => ({ lines: [say(p, 1), say(p, 2)] }));
  const outline = [
    { title: "Opening", page: 1 },
    { title: "Middle", page: 2 },
    { title: "Closing", page: 4 },
  ];
  const opened = await importInNotebook(app, "aloud-chapters.pdf", buildPdf({ pages, outline }));
  await chooseOnlineVoice(context);
  await openPdfReader(page, app, opened);
  // The reader stores the chapters it finds in the outline on opening.
  await waitFor(async () => (await app.invoke("list_document_chapters", { documentId: opened.document.id })).length === 3, "the chapters stored");
  await page.getByRole("textbox", { name: /^Page \d+ of \d+/ }).fill("2");
  await page.keyboard.press("Enter");
  await page.getByRole("textbox", { name: "Page 2 of 4 — type a page number to jump" }).waitFor();

  const options = page.getByRole("button", { name: "Read aloud options" });
  await options.click();
  const items = page.getByRole("menuitem");
  assert.deepEqual(await items.allTextContents(), ["Read on from this page", "Read “Middle”"]);
  await readOn(page, "Read on from this page", [say(2, 1), say(2, 2)], say(3, 1));

  // The chapter "Middle" is pages 2 and 3: reading stops at its end.
  speechEndpoint.reset();
  await page.getByRole("textbox", { name: /^Page \d+ of \d+/ }).fill("3");
  await page.keyboard.press("Enter");
  await page.getByRole("textbox", { name: "Page 3 of 4 — type a page number to jump" }).waitFor();
  await options.click();
  await page.getByRole("menuitem", { name: "Read “Middle”" }).click();
  for (const sentence of [say(2, 1), say(2, 2), say(3, 1), say(3, 2)]) await hearThenSkip(page, sentence);
  await page.getByTestId("read-aloud-bar").waitFor({ state: "detached" });
  assert.ok(speechEndpoint.texts().every((text) => !text.startsWith("Page 4")), `nothing after the chapter: ${speechEndpoint.texts()}`);

  // The contents row of a chapter reads it from its first page.
  await page.getByRole("button", { name: "Reader sidebar", exact: true }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });
  await contents.getByRole("button", { name: /^Closing/ }).hover();
  const read = contents.getByRole("button", { name: "Read “Closing” aloud" });
  assert.equal(await read.getAttribute("title"), "Read this chapter aloud");
  await read.click();
  await eventually(() => statusText(page), (text) => text === say(4, 1), "the chapter's first sentence");
  await page.getByRole("button", { name: "Stop reading" }).click();
});

test("read aloud: L on a PDF selection reads from its start to its end on the page", async ({ page, app, context, speechEndpoint }) => {
  const tag = uniqueText("selection").replace(/[^a-z0-9]/gi, "");
  const lines = [`Alpha ${tag} one is first.`, `Beta ${tag} two comes next.`, `Gamma ${tag} three is third.`, `Delta ${tag} four ends it.`];
  const opened = await importSentencesPdf(app, "aloud-selection.pdf", [lines]);
  await chooseOnlineVoice(context);
  await openPdfReader(page, app, opened);

  await selectText(page, `${tag} two`, `Gamma ${tag} three`);
  await page.getByTestId("selection-popover").waitFor();
  await page.keyboard.press("l");
  await hearThenSkip(page, `${tag} two comes next.`);
  await eventually(() => statusText(page), (text) => text === `Gamma ${tag} three`, "the selection's last words");
  await page.getByTestId("read-aloud-bar").getByRole("button", { name: "Next sentence" }).click();
  await page.getByTestId("read-aloud-bar").waitFor({ state: "detached" });
  assert.deepEqual(speechEndpoint.texts(), [`${tag} two comes next.`, `Gamma ${tag} three`]);

  // Without stored chapters the menu offers reading on alone.
  await page.getByRole("button", { name: "Read aloud options" }).click();
  assert.deepEqual(await page.getByRole("menuitem").allTextContents(), ["Read on from this page"]);
});

test("read aloud: the e-book's options menu reads on from the current section or its chapter", async ({ page, app, context, speechEndpoint }) => {
  const tag = uniqueText("bookchapters").replace(/[^a-z0-9]/gi, "");
  const names = ["One", "Two", "Three"];
  // A section's text runs on from its heading: the heading starts its first sentence.
  const say = (section, n) => `${n === 1 ? `${names[section - 1]} ` : ""}Section ${section} ${tag} sentence ${n}.`;
  const book = buildEpub({
    title: `Chapters ${tag}`,
    identifier: tag,
    toc: names.map((label, i) => ({ label, href: `c${i + 1}.xhtml` })),
    sections: names.map((title, i) => ({ id: `c${i + 1}`, title, body: `<h2>${title}</h2>\n<p>Section ${i + 1} ${tag} sentence 1. ${say(i + 1, 2)}</p>` })),
  });
  const opened = await importInNotebook(app, "aloud-chapters.epub", book);
  await chooseOnlineVoice(context);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  await waitFor(async () => (await app.invoke("list_document_chapters", { documentId: opened.document.id })).length === 3, "the chapters stored");
  const options = page.getByRole("button", { name: "Read aloud options" });
  const showSecondSection = async () => {
    await page.getByRole("button", { name: "Reader sidebar", exact: true }).click();
    await page.getByRole("tabpanel", { name: "Contents" }).getByRole("button", { name: /^Two/ }).click();
    await page.getByRole("button", { name: "Reader sidebar", exact: true }).click();
    await eventually(
      async () => {
        await options.click();
        const items = await page.getByRole("menuitem").allTextContents();
        await page.keyboard.press("Escape");
        return items;
      },
      (items) => items.join() === "Read on from here,Read “Two”",
      "the chapter of the second section offered",
    );
  };
  await showSecondSection();
  await options.click();
  await readOn(page, "Read on from here", [say(2, 1), say(2, 2)], say(3, 1));

  // Reading on showed the third section; back to the second for its chapter.
  speechEndpoint.reset();
  await showSecondSection();
  await options.click();
  await page.getByRole("menuitem", { name: "Read “Two”" }).click();
  await hearThenSkip(page, say(2, 1));
  await hearThenSkip(page, say(2, 2));
  await page.getByTestId("read-aloud-bar").waitFor({ state: "detached" });
  assert.deepEqual(speechEndpoint.texts(), [say(2, 1), say(2, 2)]);
});
