// The e-book reader against flaws that published books carry: a section
// that is not well-formed XML, markup the reader takes out before showing a
// section, and Contents links written without the folder their sections sit
// in. The reader still finds and goes where the reader asks.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, storedSpineStep, waitFor } from "./reader_fixtures.mjs";

/** The book frame showing the section that contains `text`. */
function sectionFrame(page, text) {
  return waitFor(async () => {
    for (const frame of page.frames()) {
      if (frame === page.mainFrame()) continue;
      if (await frame.evaluate((t) => document.body?.textContent?.includes(t) ?? false, text).catch(() => false)) return frame;
    }
    return null;
  }, `a book frame showing ${text}`);
}

test("epub reader: a section that is not well-formed is found in, jumped to without an error, and indexed", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("illformed");
  const lateWord = `late${tag.replace(/\D/g, "")}`;
  const book = buildEpub({
    title: `Ill-formed ${tag}`,
    identifier: tag,
    toc: [
      { label: "One", href: "c1.xhtml" },
      { label: "Colophon", href: "c2.xhtml" },
    ],
    sections: [
      { id: "c1", title: "One", body: `<h1>One</h1><p>${tag} opening words.</p>` },
      // A mail address written in angle brackets on a later line, as some
      // generators leave it: the file no longer parses as XML.
      { id: "c2", title: "Colophon", body: `<h2>Colophon</h2>\n<p>${tag} written by Ann Author</p>\n<p>Contact: <ann@example.org></p>\n<p>${tag} printed words ${lateWord}.</p>` },
    ],
  });
  const opened = await importInNotebook(app, "illformed.epub", book);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await sectionFrame(page, `${tag} opening`);
  await storedSpineStep(app, opened, 2);

  await page.getByRole("button", { name: "Find in document" }).click();
  await page.getByLabel("Find in document…").fill(`${tag} written`);
  await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
  await page.getByRole("button", { name: /Ann Author/ }).click();
  await sectionFrame(page, `${tag} printed words`);
  await storedSpineStep(app, opened, 4);
  // The index holds the section's text, not the browser's error page.
  await waitFor(() => app.invoke("is_document_indexed", { documentId: opened.document.id }), "indexing");
  const hits = await app.invoke("search_document_content", { query: lateWord, limit: 5 });
  assert.deepEqual(hits.map((hit) => hit.documentId), [opened.document.id]);
  assert.deepEqual(pageErrors, []);
});

test("epub reader: Contents links that leave out their sections' folder still reach the sections and mark the current one", async ({ page, app }) => {
  const tag = uniqueText("folderless");
  const section = (n) => ({ id: `c${n}`, title: `S${n}`, body: `<h2>S${n}</h2><p>${tag} section ${n} words.</p>` });
  const book = buildEpub({
    title: `Folderless ${tag}`,
    identifier: tag,
    sectionFolder: "text",
    // The first link is right; the others are written as if the Contents sat beside the sections.
    toc: [
      { label: "S1", href: "text/c1.xhtml" },
      { label: "S2", href: "c2.xhtml" },
      { label: "S3", href: "c3.xhtml#top" },
    ],
    sections: [section(1), section(2), { ...section(3), body: `<h2 id="top">S3</h2><p>${tag} section 3 words.</p>` }],
  });
  const opened = await importInNotebook(app, "folderless.epub", book);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await sectionFrame(page, `${tag} section 1`);
  await storedSpineStep(app, opened, 2);
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });

  for (const [label, step] of [["S3", 6], ["S2", 4]]) {
    await contents.getByRole("button", { name: label, exact: true }).click();
    await sectionFrame(page, `${tag} section ${step / 2}`);
    await storedSpineStep(app, opened, step);
    await waitFor(async () => (await contents.getByRole("button", { name: label, exact: true }).getAttribute("aria-current")) === "true", `${label} marked current`);
  }
  assert.equal(await page.locator("[data-sonner-toast]").count(), 0);
});

for (const { what, label, body } of [
  {
    what: "markup the reader takes out",
    label: "takenout",
    body: (tag) => `<h2>Two</h2><script>var x = 1;</script><form><p>${tag} in a form</p></form><iframe src="c1.xhtml"></iframe><p>${tag} after them.</p>`,
  },
  {
    // Tags of the book's own making, as converters leave them: the reader
    // unwraps them before it shows the section.
    what: "the book's own tags",
    label: "owntags",
    body: (tag) => `<h2>Two</h2><chapter-body><p>lead <story-note>a note</story-note><span>x</span> ${tag} after them.</p></chapter-body>`,
  },
]) {
  test(`epub reader: a find result after ${what} goes to its match without an error`, async ({ page, app, pageErrors }) => {
    const tag = uniqueText(label);
    const book = buildEpub({
      title: `${what} ${tag}`,
      identifier: tag,
      toc: [
        { label: "One", href: "c1.xhtml" },
        { label: "Two", href: "c2.xhtml" },
      ],
      sections: [
        { id: "c1", title: "One", body: `<h1>One</h1><p>${tag} opening words.</p>` },
        { id: "c2", title: "Two", body: body(tag) },
      ],
    });
    const opened = await importInNotebook(app, `${label}.epub`, book);
    await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
    await sectionFrame(page, `${tag} opening`);
    await storedSpineStep(app, opened, 2);
    await page.getByRole("button", { name: "Find in document" }).click();
    await page.getByLabel("Find in document…").fill(`${tag} after`);
    await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
    await page.getByRole("button", { name: /after them/ }).click();
    await sectionFrame(page, `${tag} after them`);
    await storedSpineStep(app, opened, 4);
    // A wrong place throws inside the engine a moment after the jump.
    await page.waitForTimeout(500);
    assert.deepEqual(pageErrors, []);
  });
}
