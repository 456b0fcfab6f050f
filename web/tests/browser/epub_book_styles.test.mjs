// The e-book reader shows a book in its own styles: the stylesheets and
// fonts a section links are loaded into the book frame, not refused by the
// page's content policy (the frame inherits it).
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, waitFor } from "./reader_fixtures.mjs";

test("epub reader: the book's own stylesheet and font are loaded, with no policy refusal", async ({ page, app }) => {
  const tag = uniqueText("styled");
  const refusals = [];
  page.on("console", (message) => {
    if (/Content Security Policy/i.test(message.text())) refusals.push(message.text());
  });
  const book = buildEpub({
    title: `Styled ${tag}`,
    identifier: tag,
    toc: [{ label: "One", href: "c1.xhtml" }],
    resources: [
      {
        href: "book.css",
        type: "text/css",
        bytes: '@font-face { font-family: "BookFace"; src: url("face.woff"); }\n#styled { letter-spacing: 7px; font-family: "BookFace", serif; }',
      },
      // Not a real font: whether it decodes does not matter, only that the
      // frame may ask for it.
      { href: "face.woff", type: "font/woff", bytes: "wOFF not really" },
    ],
    sections: [
      {
        id: "c1",
        title: "One",
        head: '<link rel="stylesheet" type="text/css" href="book.css"/>',
        body: `<h1>One</h1><p id="styled">${tag} in the book's own style</p>`,
      },
    ],
  });
  const opened = await importInNotebook(app, "styled.epub", book);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  const spacing = await waitFor(async () => {
    for (const frame of page.frames()) {
      if (frame === page.mainFrame()) continue;
      const value = await frame
        .evaluate(() => {
          const p = document.getElementById("styled");
          return p ? getComputedStyle(p).letterSpacing : null;
        })
        .catch(() => null);
      if (value === "7px") return value;
    }
    return null;
  }, "the book's stylesheet applied in its frame").catch((error) => error.message);
  assert.equal(spacing, "7px");
  // The font is asked for once the styled paragraph is laid out.
  await page.waitForTimeout(300);
  assert.deepEqual(refusals, []);
});

test("epub reader: stylesheets that import each other or themselves open, their own rules applied", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("cyclic");
  const book = buildEpub({
    title: `Cyclic ${tag}`,
    identifier: tag,
    toc: [{ label: "One", href: "c1.xhtml" }],
    resources: [
      { href: "a.css", type: "text/css", bytes: '@import "b.css";\n#first { letter-spacing: 5px; }' },
      { href: "b.css", type: "text/css", bytes: '@import "a.css";\n@import url("b.css");\n#second { letter-spacing: 9px; }' },
      { href: "self.css", type: "text/css", bytes: '@import "self.css";\n#third { letter-spacing: 3px; }' },
    ],
    sections: [
      {
        id: "c1",
        title: "One",
        head: '<link rel="stylesheet" type="text/css" href="a.css"/><link rel="stylesheet" type="text/css" href="self.css"/>',
        body: `<h1>One</h1><p id="first">${tag} one</p><p id="second">${tag} two</p><p id="third">${tag} three</p>`,
      },
    ],
  });
  const opened = await importInNotebook(app, "cyclic.epub", book);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  const spacings = await waitFor(async () => {
    for (const frame of page.frames()) {
      if (frame === page.mainFrame()) continue;
      const value = await frame
        .evaluate(() => ["first", "second", "third"].map((id) => (document.getElementById(id) ? getComputedStyle(document.getElementById(id)).letterSpacing : null)))
        .catch(() => null);
      if (value?.[0] === "5px" && value[2] === "3px") return value;
    }
    return null;
  }, "the book's stylesheets applied in its frame").catch((error) => error.message);
  assert.deepEqual(spacings, ["5px", "9px", "3px"]);
  assert.equal(await page.getByTestId("reader-open-error").count(), 0);
  assert.deepEqual(pageErrors, []);
});
