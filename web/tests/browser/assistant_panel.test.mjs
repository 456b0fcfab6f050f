// The study assistant's page against the real backend and our fake model
// endpoint: the sources popover indexing a source with live progress, the
// Ask tab streaming an answer whose chips open the cited page (of the open
// book or of another source of the notebook), stopping an
// answer mid-stream, a chapter summary asked for from the reader's contents,
// and the explanation of a selection. Model text is shown as text, whatever
// markup it holds.
import assert from "node:assert/strict";
import { reply } from "./fake_model_endpoint.mjs";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, buildPdf, importInNotebook, pageLines, waitFor } from "./reader_fixtures.mjs";

async function useFakeModel(app, modelEndpoint, { embeddingModel = "" } = {}) {
  await app.invoke("save_llm_settings", {
    patch: {
      enabled: true,
      preset: "ollama",
      baseUrl: modelEndpoint.baseUrl,
      chatModel: "fake-chat",
      embeddingModel,
      strict: true,
      temperature: 0.2,
    },
  });
}

/** A three-page book with two chapters; `tag` makes its words unique. */
function book(tag) {
  return buildPdf({
    pages: [
      { lines: [`Floods of ${tag} come every spring.`, ...pageLines(tag, 1, 6)] },
      { lines: [`The delta of ${tag} holds the silt.`, ...pageLines(tag, 2, 6)] },
      { lines: [`Dams of ${tag} changed the river.`, ...pageLines(tag, 3, 6)] },
    ],
    outline: [
      { title: "Rising water", page: 1 },
      { title: "After the dams", page: 3 },
    ],
  });
}

/** Opens the workspace of a fresh book in split view with the Ask tab, and
 * waits until the reader has handed the book's text to the backend. */
async function openBook(page, app, name) {
  const tag = uniqueText(name);
  const opened = await importInNotebook(app, name + ".pdf", book(tag));
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=split`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.locator('[data-page-number="1"] .textLayer span').first().waitFor();
  await waitFor(async () => {
    const [state] = await app.invoke("source_index_states", { documentIds: [opened.document.id] });
    return state?.contentIndexedAt !== null && state?.chunks > 0;
  }, "the book's text to be indexed");
  return { ...opened, tag };
}

async function openAskTab(page) {
  await page.getByRole("tab", { name: "Ask" }).click();
  await page.getByTestId("assistant-panel").waitFor();
}

const pageField = (page) => page.getByRole("textbox", { name: /^Page \d+ of \d+/ });

/** Every text the page's DOM showed matching `pattern`, however briefly. */
async function watchTexts(page, pattern) {
  await page.evaluate((source) => {
    const re = new RegExp(source);
    window.__seen = [];
    new MutationObserver(() => {
      for (const el of document.querySelectorAll("[data-testid=source-index-row] p, [data-testid=assistant-live]")) {
        const text = el.textContent ?? "";
        if (re.test(text) && window.__seen.at(-1) !== text) window.__seen.push(text);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  }, pattern.source);
  return () => page.evaluate(() => window.__seen);
}

test("assistant: the sources popover indexes a source and shows its progress", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint, { embeddingModel: "fake-embed" });
  const { document } = await openBook(page, app, "indexing");
  const [before] = await app.invoke("source_index_states", { documentIds: [document.id] });

  await page.getByRole("button", { name: "Notebook sources" }).click();
  const row = page.getByTestId("source-index-row");
  await row.getByText(before.chunks + " passages · no vectors", { exact: true }).waitFor();
  const seen = await watchTexts(page, /^\d+ of \d+$/);
  await row.getByRole("button", { name: "Index", exact: true }).click();
  await row.getByText(before.chunks + " passages · fake-embed", { exact: true }).waitFor();

  assert.ok((await seen()).includes(`${before.chunks} of ${before.chunks}`), "the progress was shown as x of y");
  const embedded = modelEndpoint.requestsTo("/v1/embeddings").flatMap((r) => JSON.parse(r.body).input);
  assert.equal(embedded.length, before.chunks);
  const [after] = await app.invoke("source_index_states", { documentIds: [document.id] });
  assert.equal(after.embedded, after.chunks);
});

test("assistant: an answer streams in, then its chips open the cited page, and markup stays text", async ({ page, app, modelEndpoint, pageErrors }) => {
  await useFakeModel(app, modelEndpoint);
  const { tag } = await openBook(page, app, "asking");
  modelEndpoint.on(
    "POST",
    "/v1/chat/completions",
    reply.chatStream(["The dams ", "changed it [1]. ", '<img src=x onerror="window.pwned=1">', " Done."], { delayMs: 250 }),
  );
  await openAskTab(page);
  const seen = await watchTexts(page, /The dams/);
  await page.getByRole("textbox", { name: "Question" }).fill(`What did the dams of ${tag} do?`);
  await page.getByRole("textbox", { name: "Question" }).press("Enter");

  await page.getByTestId("user-message").filter({ hasText: "What did the dams" }).waitFor();
  const message = page.getByTestId("assistant-message");
  await message.waitFor({ timeout: 15_000 });
  const streamed = await seen();
  assert.ok(streamed.some((text) => text.startsWith("The dams") && !text.includes("Done.")), "pieces showed before the answer ended");

  assert.equal(await page.locator("[data-testid=assistant-messages] img").count(), 0);
  assert.ok((await message.textContent()).includes('<img src=x onerror="window.pwned=1">'));
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.deepEqual(pageErrors, []);

  const chip = message.getByTestId("citation-chip");
  assert.equal(await chip.count(), 1);
  const tip = await chip.getAttribute("title");
  const cited = Number(/p+\. (\d+)/.exec(tip)[1]);
  await page.getByTestId("pdf-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
  await chip.click();
  await waitFor(async () => (await pageField(page).inputValue()) === String(cited), `the reader to show page ${cited}`);
});

test("assistant: a chip citing another source opens that source at the cited page, however late its reader loads", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  const tag = uniqueText("elsewhere");
  const epub = await importInNotebook(
    app,
    "open-book.epub",
    buildEpub({ title: "Open book", identifier: tag, sections: [{ id: "s1", title: "One", body: `<p>Reeds of ${tag} grow by the water.</p>` }] }),
  );
  const pdf = await importInNotebook(app, "cited.pdf", buildPdf({ pages: [1, 2, 3].map((n) => ({ lines: pageLines(tag, n, 4) })) }));
  await app.invoke("attach_document_to_notebook", { notebookId: epub.notebook.id, documentId: pdf.document.id });
  // The panel lists only the open book's conversations, whose passages are
  // that book's: the stored answer is made to cite page 3 of the other one.
  await page.route("**/ipc/list_chat_messages", async (route) => {
    const messages = await (await route.fetch()).json();
    for (const message of messages)
      message.citations = message.citations.map((c) => ({ ...c, documentId: pdf.document.id, title: "Cited book", pageStart: 3, pageEnd: 3 }));
    await route.fulfill({ json: messages, headers: { "X-Stackmere-Event-Seq": "0" } });
  });
  // The PDF reader's code arrives well after any fixed wait would have run.
  await page.route(/\/assets\/PdfReader-[^/]*\.js$/, async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await route.continue();
  });
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["By the water [1]."]));

  await page.goto(app.pageUrl(`/notebook/${epub.notebook.id}?doc=${epub.document.id}&view=split`));
  await page.getByTestId("epub-reader").waitFor();
  await waitFor(async () => {
    const [state] = await app.invoke("source_index_states", { documentIds: [epub.document.id] });
    return state?.chunks > 0;
  }, "the open book's text to be indexed");
  await openAskTab(page);
  await page.getByRole("textbox", { name: "Question" }).fill(`Where do the reeds of ${tag} grow?`);
  await page.getByRole("textbox", { name: "Question" }).press("Enter");
  const chip = page.getByTestId("assistant-message").getByTestId("citation-chip");
  await chip.waitFor({ timeout: 15_000 });
  assert.equal(await chip.getAttribute("title"), "Cited book — p. 3");
  await chip.click();

  await page.getByTestId("pdf-reader").waitFor();
  await waitFor(async () => (await pageField(page).inputValue()) === "3", "the cited book to show page 3");
});

test("assistant: Stop ends an answer mid-stream and keeps what arrived", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  await openBook(page, app, "stopping");
  const pieces = Array.from({ length: 40 }, (_, i) => `word${i} `);
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(pieces, { delayMs: 200 }));
  await openAskTab(page);
  await page.getByRole("textbox", { name: "Question" }).fill("Tell me everything.");
  await page.getByRole("button", { name: "Ask", exact: true }).click();

  await page.getByTestId("assistant-live").getByText("word1", { exact: false }).waitFor();
  await page.getByRole("button", { name: "Stop" }).click();
  const message = page.getByTestId("assistant-message");
  await message.waitFor({ timeout: 15_000 });
  const kept = (await message.textContent()).trim();
  assert.match(kept, /^word0 word1/);
  assert.ok(!kept.includes("word39"), "the stream stopped before its end");
  await page.getByRole("button", { name: "Ask", exact: true }).waitFor();
  // The pressed button is Ask again, disabled with the field empty: the
  // keys go to the question field, not to nowhere.
  await page.keyboard.type("And then?");
  assert.equal(await page.getByRole("textbox", { name: "Question" }).inputValue(), "And then?");
});

test("assistant: a chapter summary asked for from the reader's contents", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  await openBook(page, app, "summary");
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["The water ", "rises each spring."], { delayMs: 100 }));

  await page.getByRole("button", { name: "Reader sidebar" }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });
  await contents.getByText("Rising water").hover();
  await contents.getByRole("button", { name: "Summarise “Rising water”" }).click();

  await page.getByTestId("assistant-panel").waitFor();
  await page.getByTestId("user-message").filter({ hasText: "Summarise “Rising water”" }).waitFor();
  const message = page.getByTestId("assistant-message");
  await message.getByText("The water rises each spring.").waitFor({ timeout: 15_000 });
  await page.getByRole("button", { name: "Summarise this chapter" }).waitFor();
  const sent = modelEndpoint.requestsTo("/v1/chat/completions").map((r) => r.body).join("\n");
  assert.match(sent, /Floods of/);
});

test("assistant: a chapter summary runs once, though the Ask tab is left and opened again", async ({ page, app, modelEndpoint }) => {
  await useFakeModel(app, modelEndpoint);
  const { notebook, document } = await openBook(page, app, "summary-once");
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["The water ", "rises each spring."], { delayMs: 100 }));

  await page.getByRole("button", { name: "Reader sidebar" }).click();
  const contents = page.getByRole("tabpanel", { name: "Contents" });
  await contents.getByText("Rising water").hover();
  await contents.getByRole("button", { name: "Summarise “Rising water”" }).click();
  await page.getByTestId("assistant-message").getByText("The water rises each spring.").waitFor({ timeout: 15_000 });

  await page.getByRole("tab", { name: "Map" }).click();
  await page.getByRole("tab", { name: "Ask" }).click();
  await page.getByTestId("assistant-message").getByText("The water rises each spring.").waitFor();
  // A question after it: its answer comes once anything run on the way back has ended.
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["Silt settles."], { delayMs: 100 }));
  await page.getByRole("textbox", { name: "Question" }).fill("Where does the silt go?");
  await page.getByRole("button", { name: "Ask", exact: true }).click();
  await page.getByTestId("assistant-message").getByText("Silt settles.").waitFor({ timeout: 15_000 });

  const threads = await app.invoke("list_chat_threads", { notebookId: notebook.id });
  const chapter = threads.find((t) => t.documentId === document.id && t.chapter === "Rising water");
  const asked = (await app.invoke("list_chat_messages", { threadId: chapter.id })).filter((m) => m.role === "user").map((m) => m.content);
  assert.deepEqual(asked, ["Summarise “Rising water”"]);
});

test("assistant: Explain streams an explanation of the selection and keeps it as an excerpt note", async ({ page, app, modelEndpoint, pageErrors }) => {
  await useFakeModel(app, modelEndpoint);
  const { notebook, tag } = await openBook(page, app, "explaining");
  modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["Silt ", "settles <b>where</b> ", "water slows."], { delayMs: 200 }));

  await page.evaluate((text) => {
    const span = [...document.querySelectorAll(".textLayer span")].find((s) => s.textContent.includes(text));
    const range = document.createRange();
    range.selectNodeContents(span);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
    span.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  }, `The delta of ${tag}`);
  const popover = page.getByTestId("selection-popover");
  await popover.getByRole("button", { name: "Explain selection" }).click();

  const body = popover.getByTestId("explanation");
  await body.getByText("Silt settles <b>where</b> water slows.").waitFor({ timeout: 15_000 });
  assert.equal(await body.locator("b").count(), 0);
  const request = JSON.parse(modelEndpoint.requestsTo("/v1/chat/completions")[0].body);
  assert.ok(JSON.stringify(request.messages).includes(`The delta of ${tag}`));

  await popover.getByRole("button", { name: "Excerpt + explanation" }).click();
  const card = await waitFor(async () => (await app.invoke("list_cards", { notebookId: notebook.id })).find((c) => c.excerptText?.includes("delta")), "the excerpt card");
  assert.equal(card.noteMd, "**Explanation**\n\nSilt settles <b>where</b> water slows.");
  assert.deepEqual(pageErrors, []);
});

/** Selects from the last `chars` characters of one piece of a long block
 * to the first `chars` of the next, copies with the keys, and answers the
 * text the copy put on the clipboard (or, when the page left the copy to
 * the browser, the selection's own text) and the answer's text across the
 * same stretch. `rows` names the rows holding the pieces. */
async function copyAcrossPieces(page, rows, chars) {
  const stretch = await page.evaluate(
    ({ rows, chars }) => {
      const list = document.querySelector("[data-testid=assistant-messages]");
      const blocks = [...list.querySelectorAll("[data-index]")]
        .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
        .filter((row) => row.querySelector(rows))
        .map((row) => row.querySelector("[data-testid=markdown-note] > p, [data-testid=markdown-note] > pre"))
        .filter(Boolean);
      if (blocks.length < 2) return null;
      const [before, after] = blocks.slice(-2).map((block) => block.firstChild);
      const range = document.createRange();
      range.setStart(before, before.data.length - chars);
      range.setEnd(after, chars);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      window.__copied = null;
      window.addEventListener("copy", (event) => (window.__copied = event.clipboardData.getData("text/plain") || null), { once: true });
      // Code is cut on a line break, which neither piece holds.
      const cut = before.parentElement.tagName === "PRE" ? "\n" : "";
      return before.data.slice(-chars) + cut + after.data.slice(0, chars);
    },
    { rows, chars },
  );
  assert.ok(stretch, "two pieces of the block are drawn");
  await page.keyboard.press("Control+c");
  const copied = await page.evaluate(() => window.__copied ?? window.getSelection().toString());
  return { copied, stretch };
}

/** A copy from the question's bubble into the answer's last piece: between
 * the question and the answer it keeps the break the browser writes there,
 * and inside the one paragraph it has none. */
async function copyFromTheQuestion(page, question, answerStart) {
  const browser = await page.evaluate((question) => {
    const list = document.querySelector("[data-testid=assistant-messages]");
    const bubble = [...list.querySelectorAll("[data-testid=user-message]")].find((b) => b.textContent === question);
    const last = [...list.querySelectorAll("[data-testid=assistant-live] [data-testid=markdown-note] > p")].at(-1).firstChild;
    const range = document.createRange();
    range.setStart(bubble.firstChild, 0);
    range.setEnd(last, 10);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    window.__copied = null;
    addEventListener("copy", (event) => (window.__copied = event.clipboardData.getData("text/plain") || null), { once: true });
    return getSelection().toString();
  }, question);
  await page.keyboard.press("Control+c");
  const copied = await page.evaluate(() => window.__copied ?? window.getSelection().toString());
  const head = (text) => text.slice(0, text.indexOf(answerStart));
  assert.equal(head(copied), head(browser), "the break between the question and the answer is the browser's");
  assert.ok(!copied.slice(head(copied).length).includes("\n"), "no break inside the paragraph");
  assert.equal(copied.replace(/\s+/g, " "), browser.replace(/\s+/g, " "), "the same words as the browser copies");
}

/** One paragraph of `count` distinct words, and the last of them. */
function oneParagraph(count) {
  return { text: Array.from({ length: count }, (_, i) => `word${i}`).join(" ") + ".", last: `word${count - 1}.` };
}

/** A code block of `count` lines, never closed, and its last line. */
function oneCodeBlock(count) {
  const lines = Array.from({ length: count }, (_, i) => `    flow(step=${i})`);
  return { text: "```\n" + lines.join("\n"), last: lines.at(-1).trim() };
}

/** `text` sent in pieces of 2,000 characters. */
function streamPieces(text) {
  const pieces = [];
  for (let at = 0; at < text.length; at += 2000) pieces.push(text.slice(at, at + 2000));
  return pieces;
}

const LIVE_ROWS = "[data-testid=assistant-live-part], [data-testid=assistant-live]";
const COPY_CASES = [
  // A paragraph of about 9,000 characters is drawn in pieces as it streams.
  { name: "a paragraph while it streams", answer: oneParagraph(1000), stall: true, rows: LIVE_ROWS },
  { name: "code while it streams", answer: oneCodeBlock(600), stall: true, rows: LIVE_ROWS },
  // An answer of over 64,000 characters is drawn in pieces once stored too.
  { name: "a paragraph once stored", answer: oneParagraph(9000), stall: false, rows: "[data-testid=assistant-message-part], [data-testid=assistant-message]" },
];

test("assistant: text copied across the pieces of one long block is the answer's text", async ({ page, app, modelEndpoint, pageErrors }) => {
  await useFakeModel(app, modelEndpoint);
  await openBook(page, app, "copying");
  await openAskTab(page);
  for (const { name, answer, stall, rows } of COPY_CASES) {
    const pieces = streamPieces(answer.text);
    modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(pieces, stall ? { stallAfter: pieces.length } : {}));
    await page.locator('button[aria-label="New conversation"]').click();
    await page.getByRole("textbox", { name: "Question" }).fill("Say it all in one breath.");
    await page.getByRole("button", { name: "Ask", exact: true }).click();
    const end = page.locator(stall ? "[data-testid=assistant-live]" : "[data-testid=assistant-message]");
    await end.getByText(answer.last, { exact: false }).waitFor({ timeout: 20_000 });

    const { copied, stretch } = await copyAcrossPieces(page, rows, 40);
    assert.ok(answer.text.includes(stretch), `${name}: the two pieces are consecutive stretches of the answer`);
    assert.equal(copied, stretch, `${name}: the copy holds no break the answer does not have`);
    if (name === "a paragraph while it streams") await copyFromTheQuestion(page, "Say it all in one breath.", "word0");
    if (stall) {
      await page.getByRole("button", { name: "Stop" }).click();
      await page.getByRole("button", { name: "Ask", exact: true }).waitFor();
    }
  }
  assert.deepEqual(pageErrors, []);
});
