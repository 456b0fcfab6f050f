// The e-book reader on a section far longer than a chapter: it is shown a
// part at a time, and pages turn through its parts as through one section,
// forward and back; a find result, a stored place and a reopening all land
// where they name, whichever part holds them.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, storedSpineStep, waitFor } from "./reader_fixtures.mjs";

const PARAGRAPHS = 3000;

/** The book: a short first section, one of `PARAGRAPHS` numbered
 * paragraphs (about 300,000 characters), a short last one. */
function longBook(tag) {
  const filler = "words of a long chapter that goes on ".repeat(2);
  const body = Array.from({ length: PARAGRAPHS }, (_, i) => `<p id="p${i}">${tag} w${i}x ${filler}</p>`).join("");
  return buildEpub({
    title: `Long ${tag}`,
    identifier: tag,
    toc: [
      { label: "Start", href: "c1.xhtml" },
      { label: "Long", href: "c2.xhtml" },
      { label: "End", href: "c3.xhtml" },
    ],
    sections: [
      { id: "c1", title: "Start", body: `<h1>Start</h1><p>${tag} first words.</p>` },
      { id: "c2", title: "Long", body: `<h1>Long</h1>${body}` },
      { id: "c3", title: "End", body: `<h1>End</h1><p>${tag} last words.</p>` },
    ],
  });
}

/** The numbers of the paragraphs whose start is on the page shown. */
async function shownParagraphs(page) {
  const view = await page.getByTestId("epub-view").boundingBox();
  for (const frame of page.frames()) {
    if (frame === page.mainFrame()) continue;
    const element = await frame.frameElement().catch(() => null);
    const box = await element?.boundingBox();
    if (!box) continue;
    const shown = await frame
      .evaluate(
        ([left, right]) =>
          [...document.querySelectorAll("p[id^=p]")].flatMap((p) => {
            const rect = p.getClientRects()[0];
            return rect && rect.width > 0 && rect.left >= left && rect.left < right ? [Number(p.id.slice(1))] : [];
          }),
        [view.x - box.x, view.x + view.width - box.x],
      )
      .catch(() => []);
    if (shown.length) return shown;
  }
  return [];
}

/** Turns the page with `button` until `done` holds for the paragraphs
 * shown, checking that every turn moves on in that direction. */
async function turnUntil(page, button, done, most = 80) {
  let last = await waitFor(async () => {
    const shown = await shownParagraphs(page);
    return shown.length ? shown : null;
  }, "paragraphs on the page");
  for (let turn = 0; turn < most; turn++) {
    if (done(last)) return last;
    await page.getByRole("button", { name: button }).click();
    const before = last;
    // Read once the page has stopped moving: the same paragraphs twice.
    let seen = "";
    last = await waitFor(async () => {
      const shown = await shownParagraphs(page);
      const now = String(shown);
      const settled = shown.length && shown[0] !== before[0] && now === seen;
      seen = now;
      return settled ? shown : null;
    }, `the page after ${before[0]}`);
    const forward = button === "Next page";
    assert.ok(forward ? last[0] > before[0] : last.at(-1) < before.at(-1), `${button} from ${before} showed ${last}`);
  }
  throw new Error(`${button} never reached the paragraphs asked for (last ${last})`);
}

test("epub reader: pages turn through a long section's parts both ways, and find and a reopening land in a late part", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("long");
  const opened = await importInNotebook(app, "long.epub", longBook(tag));
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByRole("button", { name: "Reader sidebar" }).click();
  await page.getByRole("tabpanel", { name: "Contents" }).getByRole("button", { name: "Long", exact: true }).click();
  await storedSpineStep(app, opened, 4);

  // Far enough to pass from the first part into the next one and back.
  const far = await turnUntil(page, "Next page", (shown) => shown.at(-1) >= 500);
  await turnUntil(page, "Previous page", (shown) => shown[0] <= far[0] - 300);

  // A match near the end, in the section's last part.
  const late = PARAGRAPHS - 40;
  await page.getByRole("button", { name: "Find in document" }).click();
  await page.getByLabel("Find in document…").fill(`${tag} w${late}x`);
  await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
  await page.getByRole("button", { name: new RegExp(`w${late}x`) }).click();
  await waitFor(async () => (await shownParagraphs(page)).includes(late), `paragraph ${late} shown`);
  // The reading position names that place; the reader opens there again.
  await waitFor(async () => {
    const docs = await app.invoke("list_notebook_documents", { notebookId: opened.notebook.id });
    const cfi = JSON.parse(docs.find((d) => d.id === opened.document.id)?.readingPosition ?? "{}").cfi ?? "";
    const at = Number(/\[p(\d+)\]/.exec(cfi)?.[1] ?? -1);
    return at > late - 20 && at <= late;
  }, "the stored place near the match");
  await page.reload();
  await waitFor(async () => (await shownParagraphs(page)).includes(late), `paragraph ${late} shown on reopening`);

  // The last part's last page turns on into the next section.
  await turnUntil(page, "Next page", (shown) => shown.includes(PARAGRAPHS - 1));
  const lastSection = async () => {
    for (const frame of page.frames()) {
      if (frame === page.mainFrame()) continue;
      if (await frame.evaluate((t) => document.body?.textContent?.includes(t) ?? false, `${tag} last words`).catch(() => false)) return true;
    }
    return false;
  };
  // The last paragraph may begin a page or two before the section's end.
  for (let turn = 0; turn < 4 && !(await lastSection()); turn++) {
    await page.getByRole("button", { name: "Next page" }).click();
    await page.waitForTimeout(700);
  }
  await storedSpineStep(app, opened, 6);
  assert.deepEqual(pageErrors, []);
});
