// Long lists against the real backend, where only the entries near the
// view are mounted: a conversation of hundreds of messages (opened at its
// end, read back to its first question, its chips still opening their
// pages, a streamed answer kept in view as it grows, a focused chip kept
// while scrolled away), one answer of 20,000 blocks drawn a part at a time, a book's 1,000 conversations, whose oldest is
// reached at the bottom of the thread list and opened, and a map's
// saved-views menu of 300 views, whose last view is reached with the
// keyboard and opened.
import assert from "node:assert/strict";
import { reply } from "./fake_model_endpoint.mjs";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { openMap } from "./study_fixtures.mjs";
import { buildPdf, importInNotebook, pageLines, waitFor } from "./reader_fixtures.mjs";

const QUESTIONS = 120;
// Answers of different heights: a code block, a list, a citation.
const ANSWER = "The dams changed the river [1].\n\n```\nflow  = 12\nsilt  = 3\n```\n\n- one\n- two";

async function useFakeModel(app, modelEndpoint) {
  await app.invoke("save_llm_settings", {
    patch: { enabled: true, preset: "ollama", baseUrl: modelEndpoint.baseUrl, chatModel: "fake-chat", embeddingModel: "", strict: true, temperature: 0.2 },
  });
}

/** A three-page indexed book whose one thread holds `QUESTIONS` answered
 * questions, "Question 0 about the dams" first, each answer citing a page. */
async function longThread(app, modelEndpoint, name) {
  const tag = uniqueText(name);
  const pages = [1, 2, 3].map((page) => ({ lines: [`Floods of ${tag} page ${page}.`, ...pageLines(tag, page, 6)] }));
  const opened = await importInNotebook(app, name + ".pdf", buildPdf({ pages }));
  await app.invoke("index_document_content", {
    documentId: opened.document.id,
    pages: pages.map((p, i) => ({ page: i + 1, text: p.lines.join(" ") + " The dams changed the river." })),
  });
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream([ANSWER]));
  const thread = await app.invoke("create_chat_thread", { notebookId: opened.notebook.id, documentId: opened.document.id });
  for (let i = 0; i < QUESTIONS; i++) {
    await app.invoke("llm_ask", { question: { requestId: `long-${thread.id}-${i}`, threadId: thread.id, question: `Question ${i} about the dams` } });
  }
  return opened;
}

async function openAsk(page, app, opened) {
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=split`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.getByRole("tab", { name: "Ask" }).click();
  await page.getByTestId("assistant-message").first().waitFor();
}

const messages = (page) => page.getByTestId("assistant-messages");

/** Whether `locator` lies wholly inside the view of `scroller` (the
 * conversation unless told). */
async function inView(page, locator, scroller = messages(page)) {
  const [box, view] = await Promise.all([locator.boundingBox(), scroller.boundingBox()]);
  return box !== null && view !== null && box.y >= view.y - 1 && box.y + box.height <= view.y + view.height + 1;
}

async function keepsInView(page, locator, what) {
  await waitFor(() => inView(page, locator), what);
  await page.waitForTimeout(400);
  assert.ok(await inView(page, locator), what + ", and stays there");
}

const scrolledToEnd = (scroller) => scroller.evaluate((el) => el.scrollTop > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 1);

/** Turns the wheel over `scroller` until it rests at its end. */
async function wheelToEnd(page, scroller, what) {
  const box = await scroller.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await waitFor(async () => {
    await page.mouse.wheel(0, 20_000);
    return scrolledToEnd(scroller);
  }, `${what} to reach its end by the wheel`);
}

const question = (page, i) => page.getByTestId("user-message").filter({ hasText: new RegExp(`^Question ${i} about the dams$`) });

test("long lists: a long conversation opens at its end, reads back to its first question, and its chips open their pages", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  const opened = await longThread(app, modelEndpoint, "reading back");
  await openAsk(page, app, opened);
  await keepsInView(page, question(page, QUESTIONS - 1), "the newest question is in view");

  // Read back by scrolling up, the way a reader would.
  const view = await messages(page).boundingBox();
  await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
  await waitFor(async () => {
    await page.mouse.wheel(0, -4000);
    return (await question(page, 0).count()) === 1 && (await messages(page).evaluate((el) => el.scrollTop)) === 0;
  }, "the first question to be reached");
  await keepsInView(page, question(page, 0), "the first question is in view");

  const chip = page.getByTestId("assistant-message").first().getByTestId("citation-chip");
  const cited = Number(/p+\. (\d+)/.exec(await chip.getAttribute("title"))[1]);
  await page.getByTestId("pdf-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
  await waitFor(async () => (await page.getByRole("textbox", { name: /^Page \d+ of \d+/ }).inputValue()) !== String(cited), "the reader to leave the cited page");
  await chip.click();
  await waitFor(async () => (await page.getByRole("textbox", { name: /^Page \d+ of \d+/ }).inputValue()) === String(cited), `the reader to show page ${cited}`);

  // A chip holding the focus stays in the page while it is scrolled away.
  await chip.focus();
  await messages(page).evaluate((el) => (el.scrollTop = el.scrollHeight));
  await question(page, QUESTIONS - 1).waitFor();
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), "citation-chip");

  // Opened again, the conversation shows its end.
  await page.getByRole("tab", { name: "Map" }).click();
  await messages(page).waitFor({ state: "detached" });
  await page.getByRole("tab", { name: "Ask" }).click();
  await keepsInView(page, question(page, QUESTIONS - 1), "the newest question is in view after reopening");
});

test("long lists: an answer streamed at the end of a long conversation stays in view as it grows", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  const opened = await longThread(app, modelEndpoint, "streaming on");
  await openAsk(page, app, opened);
  const pieces = Array.from({ length: 24 }, (_, i) => `Paragraph ${i} of the answer about the dams [1].\n\n`);
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(pieces, { delayMs: 120 }));
  await page.getByRole("textbox", { name: "Question" }).fill("And the floods?");
  await page.getByRole("textbox", { name: "Question" }).press("Enter");

  const live = page.getByTestId("assistant-live");
  await live.getByText("Paragraph 3 of", { exact: false }).waitFor({ timeout: 15_000 });
  // The newest paragraph is in view each time a few more have arrived.
  for (const shown of [6, 12, 18]) {
    await live.getByText(`Paragraph ${shown} of`, { exact: false }).waitFor({ timeout: 15_000 });
    const newest = await live.evaluate((el) => el.textContent.match(/Paragraph (\d+) of/g).length - 1);
    assert.ok(await inView(page, live.getByText(`Paragraph ${newest} of`, { exact: false })), `paragraph ${newest} is in view while streaming`);
  }
  const stored = page.getByTestId("assistant-message").filter({ hasText: "Paragraph 23 of" });
  await stored.waitFor({ timeout: 15_000 });
  await keepsInView(page, stored.getByText("Paragraph 23 of", { exact: false }), "the stored answer's end is in view");
});

test("long lists: an answer of 20,000 blocks opens at its end with only what is near the view drawn, and reads back to its start", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  const tag = uniqueText("one long answer");
  const pages = [1, 2, 3].map((p) => ({ lines: [`Floods of ${tag} page ${p}.`, ...pageLines(tag, p, 6)] }));
  const opened = await importInNotebook(app, "Long answer.pdf", buildPdf({ pages }));
  await app.invoke("index_document_content", {
    documentId: opened.document.id,
    pages: pages.map((p, i) => ({ page: i + 1, text: p.lines.join(" ") + " The dams changed the river." })),
  });
  const blocks = 20_000;
  const answer = Array.from({ length: blocks }, (_, i) => (i % 10 === 3 ? `- point ${i} of the answer\n- and its second half` : `Paragraph ${i} of the answer [1].`)).join("\n\n");
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream([answer]));
  const thread = await app.invoke("create_chat_thread", { notebookId: opened.notebook.id, documentId: opened.document.id });
  await app.invoke("llm_ask", { question: { requestId: "one-long-" + thread.id, threadId: thread.id, question: "Tell me everything about the dams" } });

  await openAsk(page, app, opened);
  const end = page.getByText(`Paragraph ${blocks - 1} of the answer`, { exact: false });
  await keepsInView(page, end, "the answer's last paragraph is in view");
  const drawn = () => messages(page).evaluate((el) => el.querySelectorAll("[data-testid=markdown-note] > *").length);
  assert.ok((await drawn()) < 1000, `${await drawn()} of ${blocks} blocks in the page`);

  const chip = page.getByTestId("assistant-message").getByTestId("citation-chip").last();
  const cited = Number(/p+\. (\d+)/.exec(await chip.getAttribute("title"))[1]);
  await page.getByTestId("pdf-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
  await waitFor(async () => (await page.getByRole("textbox", { name: /^Page \d+ of \d+/ }).inputValue()) !== String(cited), "the reader to leave the cited page");
  await chip.click();
  await waitFor(async () => (await page.getByRole("textbox", { name: /^Page \d+ of \d+/ }).inputValue()) === String(cited), `the reader to show page ${cited}`);

  // Back to its start: the question above it, and its first paragraph.
  await waitFor(async () => {
    await messages(page).evaluate((el) => (el.scrollTop = 0));
    const asked = page.getByTestId("user-message").filter({ hasText: "Tell me everything" });
    return (await asked.count()) === 1 && (await messages(page).evaluate((el) => el.scrollTop)) === 0;
  }, "the question to be reached");
  await keepsInView(page, page.getByText("Paragraph 0 of the answer", { exact: false }), "the answer's first paragraph is in view");
  assert.ok((await drawn()) < 1000, `${await drawn()} of ${blocks} blocks in the page at the start`);
});

/** A map of one card with 300 saved views, opened; the last one listed
 * (the first made) is the only one zoomed out, to 50 %. */
async function mapWithManyViews(page, app) {
  const notebook = await app.invoke("create_notebook", { title: "Many views" });
  await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Card", color: "blue" });
  const input = (name, viewportZoom) => ({ name, focusedCardId: null, viewportX: 0, viewportY: 0, viewportZoom, density: "standard", outlineOpen: false });
  // The newest view is listed first: the one made first, zoomed out, last.
  // Views made within one millisecond are listed by name, so the names run
  // down as they are made and that order agrees.
  for (let i = 0; i < 300; i++) {
    await app.invoke("create_canvas_view", { notebookId: notebook.id, input: input("View " + String(299 - i).padStart(3, "0"), i === 0 ? 0.5 : 1) });
  }
  const last = (await app.invoke("list_canvas_views", { notebookId: notebook.id })).at(-1);
  assert.equal(last.viewportZoom, 0.5);
  await openMap(page, app, notebook.id);
  assert.notEqual(await page.getByTestId("canvas-zoom").textContent(), "50%");
  return last;
}

test("long lists: the last of 300 saved views is reached with the keyboard and opened", async ({ page, app }) => {
  const last = await mapWithManyViews(page, app);

  await page.getByRole("button", { name: "Canvas views" }).focus();
  await page.keyboard.press("Enter");
  await page.getByRole("menuitem", { name: "Save current view" }).waitFor();
  // Up from the entry after the list lands on the list's last view. The menu
  // kit moves the focus of a key a moment later, and works out the next
  // arrow's target from where the focus is when that arrow comes: each key
  // waits for the last one's move, as a reader's eyes would.
  const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim());
  await page.keyboard.press("End");
  await waitFor(async () => (await focused()) === "Save current view", `the focus on Save current view (it is on ${await focused()})`);
  await page.keyboard.press("ArrowUp");
  await waitFor(async () => (await focused()) === last.name, `the focus on ${last.name} (it is on ${await focused()})`);
  await page.keyboard.press("ArrowRight");
  await page.getByRole("menuitem", { name: "Open" }).waitFor();
  await page.keyboard.press("Enter");
  await page.getByTestId("canvas-zoom").filter({ hasText: "50%" }).waitFor();
});

test("long lists: the oldest of 1,000 conversations, at the bottom of the thread list, opens its own messages", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["Answered from the book."]));
  const opened = await importInNotebook(app, "Many threads.pdf", buildPdf({ pages: [{ lines: pageLines("threads", 1, 6) }] }));
  const create = () => app.invoke("create_chat_thread", { notebookId: opened.notebook.id, documentId: opened.document.id });
  const askIn = (thread, text) => app.invoke("llm_ask", { question: { requestId: "many-" + thread.id, threadId: thread.id, question: text } });
  // The list is newest first: the thread asked in first ends up last, the
  // one asked in last opens with the panel.
  await askIn(await create(), "The oldest question about the floods");
  for (let made = 1; made < 999; made += 37) await Promise.all(Array.from({ length: Math.min(37, 999 - made) }, create));
  await askIn(await create(), "The newest question about the floods");
  const threads = await app.invoke("list_chat_threads", { notebookId: opened.notebook.id });
  assert.equal(threads.length, 1000);
  const oldest = threads.at(-1);
  assert.match(oldest.title, /^The oldest question/);

  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=split`));
  await page.getByRole("tab", { name: "Ask" }).click();
  const shownQuestion = page.getByTestId("user-message");
  await shownQuestion.filter({ hasText: "The newest question" }).waitFor();

  const picker = page.getByTitle("Past conversations");
  const list = page.locator('[data-slot="popover-content"] .overflow-y-auto');
  const oldestRow = list.getByRole("button", { name: new RegExp(`^${oldest.title} `) });
  const atBottom = () => scrolledToEnd(list);
  const ways = [
    ["the mouse wheel", async () => {
      await wheelToEnd(page, list, "the thread list");
    }],
    ["End", async () => {
      // From the second conversation, as Tab leaves it: the first and last
      // rows are always mounted, the others only near the view.
      await list.getByRole("button", { name: new RegExp(`^${threads[1].title} `) }).first().focus();
      await page.keyboard.press("End");
      await waitFor(atBottom, "the thread list to reach its end by End");
      // The row scrolled away keeps the focus: it stays in the list, not on the page.
      assert.ok(await list.evaluate((el) => el.contains(document.activeElement)), "the focus is still in the thread list");
    }],
  ];
  for (const [way, reachEnd] of ways) {
    await picker.click();
    await list.waitFor();
    await reachEnd();
    await waitFor(() => inView(page, oldestRow, list), `the oldest conversation in view at the list's end (${way})`);
    await oldestRow.click();
    await shownQuestion.filter({ hasText: "The oldest question" }).waitFor();
    assert.equal(await shownQuestion.count(), 1, way);
    assert.equal((await picker.textContent()).trim(), oldest.title, way);
    // Choosing keeps the list where it was, the chosen row in view.
    assert.ok(await atBottom(), `the list stays at its end after choosing (${way})`);
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "detached" });
    // The newest again, so the next way starts from it.
    await picker.click();
    await list.getByRole("button").first().click();
    await shownQuestion.filter({ hasText: "The newest question" }).waitFor();
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "detached" });
  }
});

test("long lists: the last of 300 saved views is reached with the wheel and opened with the mouse", async ({ page, app }) => {
  const last = await mapWithManyViews(page, app);
  await page.getByRole("button", { name: "Canvas views" }).click();
  const list = page.locator('[data-slot="dropdown-menu-content"] .overflow-y-auto');
  await list.waitFor();
  await wheelToEnd(page, list, "the views menu");
  const row = list.getByRole("menuitem", { name: last.name });
  await waitFor(() => inView(page, row, list), `${last.name} in view at the menu's end`);
  await row.hover();
  await page.getByRole("menuitem", { name: "Open" }).click();
  await page.getByTestId("canvas-zoom").filter({ hasText: "50%" }).waitFor();
});
