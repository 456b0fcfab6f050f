// A document whose stored file cannot be opened (damaged after import, or
// taken in before the import tested content): each reader says so with the
// reason, never waits on "Opening…", and keeps its tools and page field off.
// The import refuses such files now, so a good file is imported and its
// stored copy then replaced behind the document's row.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { strToU8, unzipSync, zipSync } from "fflate";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, buildPdf, importInNotebook, pageLines } from "./reader_fixtures.mjs";

const noise = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 2654435761) >>> 24));

/** The EPUB `bytes` with the archive entry `path` taken out. */
function withoutEntry(bytes, path) {
  const files = unzipSync(new Uint8Array(bytes));
  assert.ok(path in files, path);
  delete files[path];
  return Buffer.from(zipSync(files));
}

/** The EPUB `bytes` with the archive entry `path` holding `text`. */
function withEntry(bytes, path, text) {
  const files = unzipSync(new Uint8Array(bytes));
  files[path] = strToU8(text);
  return Buffer.from(zipSync(files));
}

const cases = [
  {
    what: "a PDF of random bytes",
    name: "noise.pdf",
    reader: "pdf-reader",
    tools: "PDF reader tools",
    good: (tag) => buildPdf({ pages: [{ lines: pageLines(tag, 1) }, { lines: pageLines(tag, 2) }] }),
    broken: noise,
  },
  {
    what: "a PDF cut after its header",
    name: "cut.pdf",
    reader: "pdf-reader",
    tools: "PDF reader tools",
    good: (tag) => buildPdf({ pages: [{ lines: pageLines(tag, 1) }] }),
    broken: Buffer.from("%PDF-1.7\n%\u00e2\u00e3\n1 0 obj\n<< /Type /Catalog"),
  },
  {
    what: "an EPUB of random bytes",
    name: "noise.epub",
    reader: "epub-reader",
    tools: "E-book reader tools",
    good: (tag) => buildEpub({ title: tag, identifier: tag, sections: [{ id: "s1", body: `<p>${tag}</p>` }] }),
    broken: noise,
  },
  {
    what: "an EPUB whose zip lost its container",
    name: "hollow.epub",
    reader: "epub-reader",
    tools: "E-book reader tools",
    good: (tag) => buildEpub({ title: tag, identifier: tag, sections: [{ id: "s1", body: `<p>${tag}</p>` }] }),
    broken: Buffer.from(zipSync({ mimetype: [strToU8("application/epub+zip"), { level: 0 }] })),
  },
  {
    what: "an EPUB whose only section file is missing from its zip",
    name: "sectionless.epub",
    reader: "epub-reader",
    tools: "E-book reader tools",
    good: (tag) => buildEpub({ title: tag, identifier: tag, sections: [{ id: "s1", body: `<p>${tag}</p>` }] }),
    broken: withoutEntry(
      buildEpub({ title: "Sectionless", identifier: "sectionless", toc: [{ label: "One", href: "s1.xhtml" }], sections: [{ id: "s1", body: "<p>one</p>" }] }),
      "OEBPS/s1.xhtml",
    ),
  },
  {
    what: "an EPUB whose container names itself as the package",
    name: "selfnamed.epub",
    reader: "epub-reader",
    tools: "E-book reader tools",
    good: (tag) => buildEpub({ title: tag, identifier: tag, sections: [{ id: "s1", body: `<p>${tag}</p>` }] }),
    broken: withEntry(
      buildEpub({ title: "Self-named", identifier: "selfnamed", sections: [{ id: "s1", body: "<p>one</p>" }] }),
      "META-INF/container.xml",
      '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">' +
        '<rootfiles><rootfile full-path="META-INF/container.xml" media-type="application/oebps-package+xml"/></rootfiles></container>',
    ),
    reason: "META-INF/container.xml names itself as the book's package document",
  },
];

for (const c of cases) {
  test(`reader: ${c.what} shows why it cannot be opened, with its tools off`, async ({ page, app }) => {
    const opened = await importInNotebook(app, c.name, c.good(uniqueText(c.name)));
    writeFileSync(opened.document.filePath, c.broken);
    try {
      await showsTheFailure(page, app, c, opened);
    } finally {
      // The suite shares one library, whose backups must still restore: a
      // stored copy that does not hash to its name makes a backup refused.
      await app.invoke("remove_document", { id: opened.document.id });
    }
  });
}

/** Opens the reader on the broken copy and checks what it shows. */
async function showsTheFailure(page, app, c, opened) {
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  const reader = page.getByTestId(c.reader);
  await reader.waitFor();

  const alert = reader.getByTestId("reader-open-error");
  await alert.waitFor();
  const text = await alert.innerText();
  assert.match(text, /^This document could not be opened\.\n+\S/, `a reason follows the heading: ${JSON.stringify(text)}`);
  if (c.reason) assert.ok(text.includes(c.reason), `the reason names the fault: ${JSON.stringify(text)}`);
  assert.equal(await reader.getByText("Opening…").count(), 0, "no spinner text stays beside the error");

  const toolbar = reader.getByRole("toolbar", { name: c.tools });
  const controls = toolbar.locator("button, input");
  const states = await controls.evaluateAll((elements) =>
    elements.map((e) => ({ name: e.getAttribute("aria-label"), disabled: e.disabled })),
  );
  assert.ok(states.length >= 5, JSON.stringify(states));
  assert.deepEqual(states.filter((s) => !s.disabled), [], "every tool is off");

  // Keys that would open tools do nothing either.
  await page.keyboard.press("Control+f");
  assert.equal(await page.getByRole("textbox", { name: "Find in document…" }).count(), 0);
}
