// Cards on the mind map as the user sees them, through the real backend:
// text from outside (titles, notes, excerpts, tags) stays text, and the
// card node's marker border and size are as the density says.
import assert from "node:assert/strict";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "./harness.mjs";

const HOSTILE_TITLE = '<img src=x onerror="window.__ran = 1">';
const HOSTILE_NOTE = "<script>window.__ran = 2</script> **<b>bold</b>**";
const HOSTILE_EXCERPT = "<svg onload=\"window.__ran = 3\"></svg> & &amp;";

async function openMap(page, app, notebookId) {
  await page.goto(app.pageUrl("/notebook/" + notebookId + "?view=map"));
  await page.getByTestId("mind-map").waitFor();
}

test("cards: hostile titles, notes, excerpts and tags on the map are shown as their characters and run nothing", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Hostile " + Date.now() });
  const titled = await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: HOSTILE_TITLE, excerptText: HOSTILE_EXCERPT, color: "coral" });
  await app.invoke("tag_card", { cardId: titled.id, name: "<i>x</i>" });
  await app.invoke("create_excerpt", { notebookId: notebook.id, noteMd: HOSTILE_NOTE, color: "green" });
  await openMap(page, app, notebook.id);

  const nodes = page.getByTestId("card-node");
  await nodes.nth(1).waitFor();
  const texts = await nodes.allTextContents();
  assert.ok(texts.some((text) => text.includes(HOSTILE_TITLE) && text.includes(HOSTILE_EXCERPT) && text.includes("#<i>x</i>")), texts.join(" | "));
  // The note stands in for the title with its marks removed and its markup kept as text.
  assert.ok(texts.some((text) => text.includes("<script>window.__ran = 2</script> <b>bold</b>")), texts.join(" | "));
  assert.equal(await page.locator("[data-testid=card-node] :is(img, script, svg, b, i)").count(), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
});

test("cards: a card node is drawn at the density's size with its marker border, faint text for an empty card", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Look " + Date.now() });
  await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Coral card", excerptText: "A passage in the serif face.", color: "coral" });
  await app.invoke("create_excerpt", { notebookId: notebook.id, color: "purple" });
  await openMap(page, app, notebook.id);

  const coral = page.getByTestId("card-node").filter({ hasText: "Coral card" });
  await coral.waitFor();
  const look = await coral.evaluate((element) => {
    const style = getComputedStyle(element);
    const excerpt = [...element.querySelectorAll("p")].find((p) => p.textContent === "A passage in the serif face.");
    return {
      width: element.offsetWidth,
      height: element.offsetHeight,
      borderLeftWidth: style.borderLeftWidth,
      borderLeftColor: style.borderLeftColor,
      excerptFont: excerpt ? getComputedStyle(excerpt).fontFamily : null,
    };
  });
  assert.deepEqual([look.width, look.height, look.borderLeftWidth, look.borderLeftColor], [248, 128, "3px", "rgb(217, 112, 79)"]);
  assert.match(look.excerptFont ?? "", /serif/i);

  const empty = page.getByTestId("card-node").filter({ hasText: "Untitled card" });
  const faint = await empty.getByText("Untitled card").evaluate((element) => getComputedStyle(element).fontStyle);
  assert.equal(faint, "italic");
  assert.equal(await empty.evaluate((element) => getComputedStyle(element).borderLeftColor), "rgb(154, 123, 200)");
  await page.screenshot({ path: join(tmpdir(), "stackmere-card-nodes.png") });
});
