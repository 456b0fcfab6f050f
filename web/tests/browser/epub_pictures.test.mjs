// The e-book reader on a section of many pictures (a comic, a picture
// dictionary): the pictures of the part shown are there to see, those of
// parts not shown are not unpacked, turning on shows the next part's, and
// find still reaches the words after them. A section shown whole has all
// its pictures.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, TINY_PNG as PNG, waitFor } from "./reader_fixtures.mjs";

const MANY = 400;

function picturesBook(tag, count) {
  return buildEpub({
    title: `Pictures ${tag}`,
    identifier: tag,
    toc: [{ label: "Pictures", href: "c1.xhtml" }],
    sections: [
      {
        id: "c1",
        title: "Pictures",
        body:
          `<h1>${tag} first words</h1>` +
          Array.from({ length: count }, (_, i) => `<div><img id="p${i}" src="img/p${i}.png" alt=""/></div>`).join("") +
          `<p>${tag} after the pictures</p>`,
      },
    ],
    resources: Array.from({ length: count }, (_, i) => ({ href: `img/p${i}.png`, type: "image/png", bytes: PNG })),
  });
}

/** For the book frame: how many pictures there are, and the numbers of
 * those loaded, of those laid out on the page shown and of those sized to
 * the page. */
async function pictures(page) {
  const view = await page.getByTestId("epub-view").boundingBox();
  for (const frame of page.frames()) {
    if (frame === page.mainFrame()) continue;
    const box = await (await frame.frameElement().catch(() => null))?.boundingBox();
    if (!box) continue;
    const seen = await frame
      .evaluate(
        ([left, right]) => {
          const all = [...document.querySelectorAll("img[id^=p]")];
          if (all.length === 0) return null;
          const number = (img) => Number(img.id.slice(1));
          const onPage = all.filter((img) => {
            const rect = img.getBoundingClientRect();
            return rect.width > 0 && rect.left >= left && rect.left < right;
          });
          // Sized to the page as the paginator sizes pictures.
          const sized = all.filter((img) => img.style.getPropertyValue("max-height") !== "").map(number);
          return { all: all.length, loaded: all.filter((img) => img.complete && img.naturalWidth > 0).map(number), onPage: onPage.map(number), sized };
        },
        [view.x - box.x, view.x + view.width - box.x],
      )
      .catch(() => null);
    if (seen) return seen;
  }
  return null;
}

test("epub reader: a section of many pictures shows those of the page, unpacks no others, and shows the next part's on turning", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("pictures");
  const opened = await importInNotebook(app, "pictures.epub", picturesBook(tag, MANY));
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  const first = await waitFor(async () => {
    const seen = await pictures(page);
    return seen && seen.onPage.length > 0 && seen.onPage.every((n) => seen.loaded.includes(n)) ? seen : null;
  }, "the first page's pictures loaded");
  assert.equal(first.all, MANY);
  assert.ok(first.loaded.length < MANY / 2, `${first.loaded.length} of ${MANY} pictures were unpacked at opening`);

  // Turned on until a picture beyond those first unpacked is on the page.
  const beyond = Math.max(...first.loaded) + 1;
  let seen = first;
  for (let turn = 0; turn < 120 && !seen.onPage.some((n) => n >= beyond); turn++) {
    await page.getByRole("button", { name: "Next page" }).click();
    seen = await waitFor(async () => {
      const now = await pictures(page);
      return now && now.onPage.length > 0 ? now : null;
    }, "pictures on the page");
  }
  assert.ok(seen.onPage.some((n) => n >= beyond), `no picture past ${beyond} was reached`);
  await waitFor(async () => {
    const now = await pictures(page);
    return now && now.onPage.every((n) => now.loaded.includes(n) && now.sized.includes(n));
  }, "the turned page's pictures loaded and sized to the page");

  await page.getByRole("button", { name: "Find in document" }).click();
  await page.getByLabel("Find in document…").fill(`${tag} after the pictures`);
  await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
  await page.getByRole("button", { name: /after the pictures/ }).click();
  // The match is in the last part: its pictures are unpacked once it shows.
  await waitFor(async () => (await pictures(page))?.loaded.includes(MANY - 1), "the last part's pictures loaded");
  assert.deepEqual(pageErrors, []);
});

// Below the bound the engine loads them before showing the section; above
// it, a section light enough to be shown whole has every one loaded once shown.
for (const count of [6, 100]) {
  test(`epub reader: a section of ${count} pictures shown whole has them all`, async ({ page, app }) => {
    const tag = uniqueText("whole");
    const opened = await importInNotebook(app, "whole.epub", picturesBook(tag, count));
    await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
    await waitFor(async () => (await pictures(page))?.loaded.length === count, "every picture loaded");
  });
}
