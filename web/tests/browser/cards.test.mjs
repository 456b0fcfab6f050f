// Cards on the mind map as the user sees them, through the real backend:
// text from outside (titles, notes, excerpts, tags) stays text, and the
// card node's marker border and size are as the density says.
import assert from "node:assert/strict";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { eventually, test } from "./harness.mjs";
import { fixtureDir, pdfBytes, uniqueText, writeFixture } from "./library_fixtures.mjs";
import { openMap } from "./study_fixtures.mjs";

const HOSTILE_TITLE = '<img src=x onerror="window.__ran = 1">';
const HOSTILE_NOTE = "<script>window.__ran = 2</script> **<b>bold</b>**";
const HOSTILE_EXCERPT = "<svg onload=\"window.__ran = 3\"></svg> & &amp;";


const node = (page, text) => page.getByTestId("card-node").filter({ hasText: text });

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

test("cards: a map wider than the view draws only the cards in view, from its first frame on, and an edge ends where its far card is drawn", async ({ page, app, context }) => {
  const notebook = await app.invoke("create_notebook", { title: "Culling " + Date.now() });
  const make = async (title) => (await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: title, color: "blue" })).id;
  const near = await make("Near");
  const far = await make("Far");
  for (let i = 0; i < 40; i++) await make("Loose " + i);
  // The far card hangs under the near one but is stored well outside the view.
  await app.invoke("set_card_placements", { notebookId: notebook.id, members: [{ id: far, parentCardId: near, sortOrder: 1, x: 3000, y: 2400 }] });
  await context.addInitScript(() => {
    window.__mostNodes = 0;
    new MutationObserver(() => {
      window.__mostNodes = Math.max(window.__mostNodes, document.querySelectorAll(".react-flow__node").length);
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(app.pageUrl("/notebook/" + notebook.id + "?view=map"));
  const edge = page.locator(`.react-flow__edge[data-id="tree:${far}"] .react-flow__edge-path`);
  await edge.waitFor({ state: "attached" });
  await page.getByTestId("canvas-zoom").filter({ hasText: "65%" }).waitFor();
  const mostNodes = await page.evaluate(() => window.__mostNodes);
  assert.ok(mostNodes > 0 && mostNodes < 42, `at most ${mostNodes} of 42 cards were in the page at once`);
  assert.equal(await node(page, "Far").count(), 0);

  // The edge was drawn before its far end was; drawing that card moves none
  // of it by more than the rounding of a measure taken at 20 %.
  const points = async () => (await edge.getAttribute("d")).match(/-?[\d.]+/g).map(Number);
  const drawnEarly = await points();
  // Each step waits for the last one's zoom to show: a click during the
  // last step's animation zooms out from wherever that animation stood.
  const zoom = page.getByTestId("canvas-zoom");
  for (let i = 0; i < 12 && (await node(page, "Far").count()) === 0; i++) {
    const before = await zoom.textContent();
    await page.getByRole("button", { name: "Zoom out" }).click();
    await eventually(async () => [await zoom.textContent(), await node(page, "Far").count()], ([shown, far]) => shown !== before || far > 0, `the zoom moving from ${before}`);
  }
  await node(page, "Far").waitFor();
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const drawnLate = await points();
  assert.equal(drawnLate.length, drawnEarly.length);
  assert.ok(drawnLate.every((value, i) => Math.abs(value - drawnEarly[i]) < 0.5), `${drawnEarly} became ${drawnLate}`);
});

test("cards: words without a break stay inside the excerpt list and the search hits", async ({ page, app }) => {
  const word = uniqueText("unbroken").replace(/\W/g, "") + "W".repeat(400);
  const notebook = await app.invoke("create_notebook", { title: word });
  const card = await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "T".repeat(160), excerptText: word, noteMd: word, color: "blue" });
  await app.invoke("tag_card", { cardId: card.id, name: word });
  /** The parts of `box` that reach beyond its right edge or cut their text
   * at their own. */
  const spilling = (box) =>
    box.evaluate((element) => {
      const right = element.getBoundingClientRect().right + 1;
      const cut = (child) => child.scrollWidth > child.clientWidth + 1 && getComputedStyle(child).textOverflow !== "ellipsis";
      return [...element.querySelectorAll("*")]
        .filter((child) => child.getBoundingClientRect().right > right || cut(child))
        .map((child) => child.tagName + " " + child.textContent.slice(0, 20));
    });

  await openMap(page, app, notebook.id);
  await page.getByRole("tab", { name: "Excerpts" }).click();
  const entry = page.getByTestId("excerpt-entry");
  await entry.waitFor();
  assert.deepEqual(await spilling(entry), []);

  await page.goto(app.pageUrl("/search"));
  await page.getByPlaceholder("Search everything — excerpts, notes, and book text…").fill(word.slice(0, 12));
  await page.getByRole("tab", { name: /Excerpts & notes/ }).click();
  const hits = page.getByTestId("card-results");
  await hits.locator("li").first().waitFor();
  assert.deepEqual(await spilling(hits), []);
});

test("cards: deleting several selected cards reads the card list once, and each comes back with its own undo", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Several " + Date.now() });
  const titles = ["First", "Second", "Third", "Fourth"];
  for (const title of titles) await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: title, color: "blue" });
  await openMap(page, app, notebook.id);
  await node(page, "First").click();
  for (const title of titles.slice(1, 3)) await node(page, title).click({ modifiers: ["Control"] });
  assert.equal(await page.locator(".react-flow__node.selected").count(), 3);
  const listed = [];
  page.on("request", (request) => {
    if (request.url().includes("/ipc/list_cards")) listed.push(request.url());
  });
  const live = async () => (await app.invoke("list_cards", { notebookId: notebook.id })).map((c) => c.displayTitle).sort();
  await page.keyboard.press("Delete");
  await eventually(live, (names) => names.length === 1, "cards left after the delete");
  await eventually(async () => page.getByTestId("card-node").count(), (n) => n === 1, "cards drawn after the delete");
  assert.equal(listed.length, 1);

  await page.keyboard.press("Control+z");
  await eventually(live, (names) => names.length === 2, "cards after one undo");
  assert.deepEqual(await live(), ["Fourth", "Third"]);
});

test("cards: the card editor changes title, note, colour and tags, seen on the map and in the excerpt list", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Edit " + Date.now() });
  const created = await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Plain card", excerptText: "Kept passage", color: "yellow" });
  await openMap(page, app, notebook.id);
  await node(page, "Plain card").click({ button: "right" });
  await page.getByRole("menuitem", { name: "Edit card, tags…" }).click();
  const editor = page.getByRole("dialog", { name: "Edit card" });
  await editor.getByLabel("Card title").fill("Edited title");
  await editor.getByLabel("Note").fill("**Bold** note with <script>window.__ran = 1</script>");
  await editor.getByRole("button", { name: "coral marker" }).click();
  await editor.getByLabel("Add tag").fill("Study");
  await editor.getByLabel("Add tag").press("Enter");
  await editor.getByRole("button", { name: "Remove tag study" }).waitFor();
  await page.keyboard.press("Escape");
  await editor.waitFor({ state: "hidden" });

  const [card] = await eventually(
    async () => (await app.invoke("list_cards", { notebookId: notebook.id })).filter((c) => c.id === created.id),
    ([c]) => c.displayTitle === "Edited title" && c.noteMd?.startsWith("**Bold**") && c.color === "coral",
    "the edits were stored",
  );
  assert.equal(card.excerptText, "Kept passage");
  assert.deepEqual((await app.invoke("list_notebook_tags", { notebookId: notebook.id })).map((t) => t.name), ["study"]);

  const onMap = node(page, "Edited title");
  await onMap.getByText("#study").waitFor();
  assert.equal(await onMap.evaluate((e) => getComputedStyle(e).borderLeftColor), "rgb(217, 112, 79)");
  await onMap.getByText("Bold note with <script>window.__ran = 1</script>").waitFor();

  await page.getByRole("tab", { name: "Excerpts" }).click();
  const entry = page.getByTestId("excerpt-entry").filter({ hasText: "Edited title" });
  await entry.waitFor();
  assert.equal(await entry.textContent(), "Edited titleKept passageBold note with <script>window.__ran = 1</script>note#study");
  assert.equal(await page.evaluate(() => window.__ran), undefined);
});

test("cards: a card with a blank title closed with Escape in the inline editor stays", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Escape " + Date.now() });
  const blank = await app.invoke("create_excerpt", { notebookId: notebook.id, color: "blue" });
  await openMap(page, app, notebook.id);
  await node(page, "Untitled card").click();
  await page.keyboard.press("F2");
  const field = page.getByPlaceholder("Card title… ↵ sibling · ⇥ child");
  await field.waitFor();
  await page.keyboard.press("Escape");
  await field.waitFor({ state: "hidden" });
  // Give a deletion, were one sent, time to land.
  await page.waitForTimeout(500);
  assert.deepEqual((await app.invoke("list_cards", { notebookId: notebook.id })).map((c) => c.id), [blank.id]);
  await node(page, "Untitled card").waitFor();
});

test("cards: the outline walks and finds a map of 2,000 cards from the keyboard", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Outline " + Date.now() });
  const ids = [];
  for (let i = 0; i < 2000; i++) ids.push((await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Card " + i, color: "blue" })).id);
  // Ten roots; every later card hangs under the card (i - 10) / 4.
  const parentOf = (i) => (i < 10 ? null : Math.floor((i - 10) / 4));
  for (let start = 10; start < 2000; start += 200) {
    const members = [];
    for (let i = start; i < Math.min(2000, start + 200); i++) members.push({ id: ids[i], parentCardId: ids[parentOf(i)], sortOrder: i, x: null, y: null });
    await app.invoke("set_card_placements", { notebookId: notebook.id, members });
  }
  await openMap(page, app, notebook.id);
  await page.getByRole("button", { name: "Show outline" }).click();
  const outline = page.getByRole("region", { name: "Notebook outline" });
  const rows = outline.getByRole("treeitem");
  await outline.getByRole("treeitem", { name: "Card 0", exact: true }).click();
  assert.ok((await rows.count()) < 200, "only the rows near the view are in the page");

  // Card 0's first child is card 10, whose first child is card 50.
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  const focused = () => page.evaluate(() => [document.activeElement?.textContent, document.activeElement?.getAttribute("aria-level")]);
  assert.deepEqual(await focused(), ["Card 50", "3"]);
  // Card 50 has children and is expanded: Left collapses it, Left again goes to its parent.
  await page.keyboard.press("ArrowLeft");
  await outline.locator('[role=treeitem][aria-expanded="false"]', { hasText: /^Card 50$/ }).waitFor();
  await page.keyboard.press("ArrowLeft");
  assert.deepEqual(await focused(), ["Card 10", "2"]);
  await page.keyboard.press("End");
  assert.equal((await focused())[1] !== null, true);
  await page.keyboard.press("Home");
  assert.deepEqual(await focused(), ["Card 0", "1"]);

  const find = outline.getByLabel("Find in outline");
  await find.fill("card 1999");
  const chain = [];
  for (let i = 1999; i !== null; i = parentOf(i)) chain.unshift("Card " + i);
  await eventually(() => rows.allTextContents(), (texts) => JSON.stringify(texts) === JSON.stringify(chain), "the match with its ancestors");
  assert.equal(await outline.locator("mark").textContent(), "Card 1999");
  await find.press("Escape");
  assert.equal(await find.inputValue(), "");
  await find.press("Escape");
  await outline.waitFor({ state: "hidden" });
});

/** A notebook holding a 12-page book of two chapters, "Part One" from page 1
 * and "Part Two" from page 6. */
async function chapteredBook(app, notebookTitle, name) {
  const notebook = await app.invoke("create_notebook", { title: notebookTitle });
  const pdf = writeFixture(fixtureDir(), name.replaceAll(" ", "-") + ".pdf", pdfBytes({ text: uniqueText(name), pages: 12 }));
  const [{ document }] = await app.invoke("import_documents", { paths: [pdf] });
  await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
  await app.invoke("set_document_chapters", {
    documentId: document.id,
    chapters: [
      { title: "Part One", unitStart: 1 },
      { title: "Part Two", unitStart: 6 },
    ],
    unitCount: 12,
  });
  return { notebook, document };
}

test("cards: filing by chapter groups a book's loose excerpts, and one undo puts them back", async ({ page, app }) => {
  const { notebook, document } = await chapteredBook(app, "Filing " + Date.now(), "chapters");
  const excerpt = (page, text) =>
    app.invoke("create_excerpt", { notebookId: notebook.id, documentId: document.id, anchor: JSON.stringify({ kind: "pdf", page, rects: [] }), excerptText: text, color: "yellow" });
  await excerpt(7, "Seventh page");
  await excerpt(2, "Second page");
  await excerpt(3, "Third page");
  const before = await app.invoke("list_cards", { notebookId: notebook.id });

  await openMap(page, app, notebook.id);
  await node(page, "Seventh page").waitFor();
  await page.getByRole("button", { name: "More canvas actions" }).click();
  await page.getByRole("menuitem", { name: "File unfiled cards by chapter" }).click();
  const dialog = page.getByRole("dialog", { name: "File cards by chapter" });
  await dialog.getByText("3 unfiled cards: 0 existing groups reused, 2 new groups created, 0 duplicate groups merged.").waitFor();
  await dialog.getByRole("button", { name: "File 3 cards" }).click();
  await page.locator("[data-sonner-toast]").filter({ hasText: "Filed 3 cards; reused 0 groups; created 2; merged 0 duplicates" }).waitFor();

  const filed = await eventually(
    () => app.invoke("list_cards", { notebookId: notebook.id }),
    (cards) => cards.filter((c) => c.isGroup).length === 2 && cards.every((c) => c.isGroup || c.parentCardId !== null),
    "two chapter groups hold the excerpts",
  );
  const groupOf = (text) => filed.find((g) => g.id === filed.find((c) => c.excerptText === text).parentCardId).displayTitle;
  assert.deepEqual(["Second page", "Third page", "Seventh page"].map(groupOf), ["Part One", "Part One", "Part Two"]);
  const partOne = filed.filter((c) => c.excerptText === "Second page" || c.excerptText === "Third page").sort((a, b) => a.sortOrder - b.sortOrder);
  assert.deepEqual(partOne.map((c) => [c.excerptText, c.posX, c.posY]), [["Second page", 18, 48], ["Third page", 322, 48]]);

  await page.locator('button[aria-label="Undo"][title="Undo File 3 cards by chapter (Ctrl+Z)"]').click();
  await eventually(
    () => app.invoke("list_cards", { notebookId: notebook.id }),
    (cards) => JSON.stringify(cards.map((c) => [c.id, c.parentCardId, c.sortOrder, c.posX, c.posY])) === JSON.stringify(before.map((c) => [c.id, c.parentCardId, c.sortOrder, c.posX, c.posY])),
    "every card back where it was and the groups gone",
  );
});

test("cards: filing by chapter on a map larger than the view brings the new groups into view", async ({ page, app }) => {
  const { notebook, document } = await chapteredBook(app, "Filing at size " + Date.now(), "chapters at size");
  // A tree of 80 cards, far taller than the view at the least zoom of a
  // fit, and six loose excerpts beside it.
  const tree = [];
  for (let i = 0; i < 80; i++) tree.push((await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Tree card " + i, color: "blue" })).id);
  const members = tree.slice(1).map((id, i) => ({ id, parentCardId: tree[Math.floor(i / 3)], sortOrder: i + 1, x: null, y: null }));
  await app.invoke("set_card_placements", { notebookId: notebook.id, members });
  for (const page of [2, 3, 4, 7, 8, 9]) {
    await app.invoke("create_excerpt", { notebookId: notebook.id, documentId: document.id, anchor: JSON.stringify({ kind: "pdf", page, rects: [] }), excerptText: "Page " + page, color: "yellow" });
  }

  await openMap(page, app, notebook.id);
  await page.getByRole("button", { name: "More canvas actions" }).click();
  await page.getByRole("menuitem", { name: "File unfiled cards by chapter" }).click();
  await page.getByRole("dialog", { name: "File cards by chapter" }).getByRole("button", { name: "File 6 cards" }).click();
  await page.locator("[data-sonner-toast]").filter({ hasText: "Filed 6 cards; reused 0 groups; created 2; merged 0 duplicates" }).waitFor();
  const groups = (await app.invoke("list_cards", { notebookId: notebook.id })).filter((card) => card.isGroup).map((card) => card.id);
  assert.equal(groups.length, 2);
  // Once the camera has come to rest, both frames lie inside the pane.
  const inView = await eventually(
    () =>
      page.evaluate((ids) => {
        const pane = document.querySelector('[data-testid="mind-map"]').getBoundingClientRect();
        return {
          transform: document.querySelector(".react-flow__viewport").style.transform,
          inside: ids.map((id) => {
            const box = document.querySelector(`.react-flow__node[data-id="${id}"]`)?.getBoundingClientRect();
            return box !== undefined && box.left >= pane.left && box.right <= pane.right && box.top >= pane.top && box.bottom <= pane.bottom;
          }),
        };
      }, groups),
    (seen) => seen.inside.every(Boolean),
    "both new chapter groups drawn inside the pane",
  );
  assert.deepEqual(inView.inside, [true, true]);
});

test("cards: code-like text in a card's title and excerpt is drawn with contextual alternates off", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Code " + Date.now() });
  await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "x <- y -> z", excerptText: "if a <= b && c >= d", color: "blue" });
  await openMap(page, app, notebook.id);
  const card = node(page, "x <- y -> z");
  await card.waitFor();
  const features = await card.evaluate((element) =>
    ["x <- y -> z", "if a <= b && c >= d"].map((text) => {
      const holder = [...element.querySelectorAll("*")].find((e) => e.children.length === 0 && e.textContent === text);
      return holder ? getComputedStyle(holder).fontFeatureSettings : `no element shows ${text}`;
    }),
  );
  assert.deepEqual(features, ['"calt" 0', '"calt" 0']);
});

test("cards: with 3,000 tags both tag menus open with the entries near their view, and reach the last one by scrolling", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Many tags " + Date.now() });
  const cards = [];
  for (let i = 0; i < 20; i++) cards.push(await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Tagged " + i, color: "blue" }));
  const tags = 3000;
  let next = 0;
  await Promise.all(
    Array.from({ length: 8 }, async () => {
      while (next < tags) {
        const i = next++;
        await app.invoke("tag_card", { cardId: cards[i % cards.length].id, name: "t" + String(i).padStart(4, "0") });
      }
    }),
  );
  await openMap(page, app, notebook.id);

  const menus = [
    { button: "Filter by tag", role: "menuitemcheckbox", chosen: page.getByRole("button", { name: "Filter by tag" }) },
    { button: "Filter cards by tag", role: "menuitemradio", chosen: page.getByRole("button", { name: "Filter cards by tag" }) },
  ];
  for (const menu of menus) {
    await page.getByRole("button", { name: menu.button }).click();
    const entries = page.getByRole("menu").getByRole(menu.role);
    await entries.first().waitFor();
    const mounted = await entries.count();
    assert.ok(mounted > 5 && mounted < 100, `${menu.button}: ${mounted} entries mounted`);
    // Every tag has one card, so both menus list them by name: the last is t2999.
    await page.getByRole("menu").locator(".overflow-y-auto").evaluate((list) => (list.scrollTop = list.scrollHeight));
    await page.getByRole(menu.role, { name: "#t2999" }).click();
    await eventually(() => menu.chosen.textContent(), (text) => text.includes("#t2999"), `${menu.button} shows the chosen tag`);
  }
  // The workspace's filter keeps only the cards with the tag: one card.
  await eventually(() => page.getByTestId("card-node").count(), (count) => count === 1, "cards left by the workspace filter");
});
