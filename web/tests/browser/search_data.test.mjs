// The search screen and the Data section against the real backend: text
// from a book stays text in a snippet, the "+" past the limit, the jump to
// a page; a backup exported, restored and applied at the next start of the
// program on the same data folder.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { eventually, test } from "./harness.mjs";
import { fixtureDir, pdfBytes, uniqueText, writeFixture } from "./library_fixtures.mjs";

/** A word no other test's book holds: the search matches whole words, so the
 * unique number is spelt in letters rather than dropped. */
function uniqueWord(label) {
  return uniqueText(label)
    .toLowerCase()
    .replace(/\d/g, (digit) => "abcdefghij"[Number(digit)])
    .replace(/[^a-z]/g, "");
}

const notice = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text });

/** An imported PDF whose page-text index holds `pages`. */
async function indexedDocument(app, name, pages) {
  const path = writeFixture(fixtureDir(), name, pdfBytes({ text: uniqueText(name), pages: 1 }));
  const [result] = await app.invoke("import_documents", { paths: [path] });
  const document = result.document;
  await app.invoke("index_document_content", {
    documentId: document.id,
    pages: pages.map((text, i) => ({ page: i + 1, text, heading: null, chapterStart: false })),
  });
  return document;
}

async function search(page, app, query) {
  await page.goto(app.pageUrl("/search"));
  const input = page.getByPlaceholder("Search everything — excerpts, notes, and book text…");
  await input.fill(query);
  return input;
}

test("search: a book's markup shows literally and only the matched words are marked", async ({ page, app }) => {
  const word = uniqueWord("zq");
  const document = await indexedDocument(app, "markup.pdf", [`Before the <b>${word}</b> tag & after it.`]);
  await search(page, app, word);
  const results = page.getByTestId("content-results");
  await results.waitFor();
  const snippet = results.locator("[data-slot=snippet]").first();
  assert.match(await snippet.textContent(), new RegExp(`<b>${word}</b> tag & after`));
  assert.equal(await results.locator("b").count(), 0);
  assert.equal(await snippet.locator("mark").textContent(), word);
  const color = await snippet.locator("mark").evaluate((m) => getComputedStyle(m).backgroundColor);
  assert.notEqual(color, "rgba(0, 0, 0, 0)");
  // The address carries the query (written once the answer is drawn); the
  // content tab is the default and left out.
  await page.waitForURL((url) => url.searchParams.get("q") === word);
  assert.equal(new URL(page.url()).searchParams.get("tab"), null);

  await results.getByRole("button", { name: /Page 1/ }).click();
  await page.waitForURL((url) => url.pathname.startsWith("/notebook/"));
  const address = new URL(page.url());
  assert.equal(address.searchParams.get("doc"), document.id);
  assert.equal(address.searchParams.get("page"), "1");
  assert.equal(address.searchParams.get("from"), "search");
});

test("search: more hits than the limit show the best 50 with a +", async ({ page, app }) => {
  const word = uniqueWord("many");
  await indexedDocument(app, "many.pdf", Array.from({ length: 60 }, (_, i) => `Page ${i + 1} speaks of ${word} again.`));
  await search(page, app, word);
  await page.getByRole("tab", { name: "In documents (50+)" }).waitFor();
  await page.getByText("Showing the 50 best matches — narrow the search to see further.").waitFor();
  // The hits below the window follow the first screenful.
  const hits = page.getByTestId("content-results").getByRole("button");
  await hits.nth(49).waitFor();
  assert.equal(await hits.count(), 50);
});

test("search: a new query's list replaces the last one when its answer comes, and the other tab searches after it", async ({ page, app }) => {
  const [first, second] = ["kept", "next"].map(uniqueWord);
  await indexedDocument(app, "kept.pdf", [`The first page speaks of ${first}.`, `The second page speaks of ${second}.`]);
  const asked = [];
  page.on("request", (request) => {
    if (request.url().includes("/ipc/search_")) asked.push(`${request.url().split("/").pop()} ${JSON.parse(request.postData()).query}`);
  });
  // The second query's content answer is held back until let go.
  let letGo;
  const held = new Promise((resolve) => (letGo = resolve));
  await page.route("**/ipc/search_document_content", async (route) => {
    if (JSON.parse(route.request().postData()).query === second) await held;
    await route.continue();
  });

  const input = await search(page, app, first);
  const results = page.getByTestId("content-results");
  await results.getByRole("button", { name: /Page 1/ }).waitFor();
  const firstList = await results.elementHandle();
  await input.fill(second);
  await eventually(async () => asked, (list) => list.includes(`search_document_content ${second}`), "the second query's search");
  // While its answer is on its way the first list stays, and the cards tab
  // (not on screen) has not searched yet.
  await page.waitForTimeout(300);
  assert.equal(await page.getByText("Searching indexed sources…").count(), 0);
  assert.equal(await firstList.evaluate((list) => list.isConnected), true);
  assert.ok(!asked.includes(`search_cards ${second}`), asked.join(", "));

  letGo();
  await results.getByRole("button", { name: /Page 2/ }).waitFor();
  assert.equal(await results.getByRole("button", { name: /Page 1/ }).count(), 0);
  await eventually(async () => asked, (list) => list.includes(`search_cards ${second}`), "the cards tab's search");
  await page.getByRole("tab", { name: "Excerpts & notes (0)" }).waitFor();
});

test("search: typing on keeps the element of a hit both queries hold", async ({ page, app }) => {
  const word = uniqueWord("typed");
  await indexedDocument(app, "typed.pdf", [`A page that speaks of ${word}.`, `Another page, of ${word} too.`]);
  const input = await search(page, app, word.slice(0, -1));
  const results = page.getByTestId("content-results");
  const hit = await results.getByRole("button", { name: /Page 1/ }).elementHandle();
  await input.fill(word);
  await page.locator(`[data-testid="content-results"][data-query="${word}"]`).waitFor();
  assert.equal(await hit.evaluate((button) => button.isConnected), true);
  assert.equal(await results.getByRole("button").count(), 2);
});

test("search: a query whose search fails shows no other query's list", async ({ page, app }) => {
  const [first, second] = ["shown", "failing"].map(uniqueWord);
  await indexedDocument(app, "failing.pdf", [`A page that speaks of ${first}.`]);
  await page.route("**/ipc/search_document_content", async (route) => {
    if (JSON.parse(route.request().postData()).query === second) {
      await route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify("the index could not be read") });
    } else {
      await route.continue();
    }
  });
  const input = await search(page, app, first);
  const results = page.getByTestId("content-results");
  await results.getByRole("button", { name: /Page 1/ }).waitFor();
  await input.fill(second);
  await results.waitFor({ state: "detached" });
  assert.equal(await page.getByRole("tab", { name: /^In documents$/ }).count(), 1);
});

test("search: one character asks for more, and the cards tab is kept in the address", async ({ page, app }) => {
  await search(page, app, "a");
  await page.getByText("Type at least two characters").waitFor();
  await page.getByRole("tab", { name: /Excerpts & notes/ }).click();
  await page.waitForURL((url) => url.searchParams.get("tab") === "cards");
  await page.getByText("Type at least two characters").waitFor();
});

test("data: export a backup, restore it, and see the restored library after a restart", async ({ page, app }) => {
  const kept = uniqueText("kept notebook");
  const later = uniqueText("later notebook");
  await app.invoke("create_notebook", { title: kept });
  const archive = join(fixtureDir(), "backup.zip");

  await page.goto(app.pageUrl("/settings"));
  const data = page.getByRole("region", { name: "Data" });
  await data.getByTestId("data-dir").waitFor();
  await app.answerDialogs(archive);
  await data.getByRole("button", { name: "Export backup…" }).click();
  await notice(page, "Backup exported").waitFor();
  assert.equal(existsSync(archive), true);

  await app.invoke("create_notebook", { title: later });
  await app.answerDialogs([archive]);
  await data.getByRole("button", { name: "Restore backup…" }).click();
  await notice(page, "Backup staged — restart the app to apply it").waitFor();
  // Staged only: the live data are untouched until the next start.
  assert.ok((await app.invoke("list_notebooks")).some((n) => n.title === later));

  await app.restart();
  const titles = (await app.invoke("list_notebooks")).map((n) => n.title);
  assert.ok(titles.includes(kept));
  assert.ok(!titles.includes(later));
  await page.goto(app.pageUrl("/library"));
  await page.getByRole("tab", { name: "Notebooks" }).click();
  await page.getByText(kept).first().waitFor();
  assert.equal(await page.getByText(later).count(), 0);
});

test("data: a failed backup offers Retry, which writes to the same path without asking", async ({ page, app }) => {
  const archive = join(fixtureDir(), "retry.zip");
  await page.goto(app.pageUrl("/settings"));
  const data = page.getByRole("region", { name: "Data" });
  let refused = false;
  await page.route("**/ipc/export_backup", (route) => {
    if (refused) return route.continue();
    refused = true;
    return route.fulfill({ status: 400, contentType: "application/json", headers: { "X-Stackmere-Event-Seq": "0" }, body: JSON.stringify("io error: disk full") });
  });
  await app.answerDialogs(archive);
  await data.getByRole("button", { name: "Export backup…" }).click();
  const failed = notice(page, "Backup failed: io error: disk full");
  await failed.waitFor();
  assert.equal(await data.getByRole("button", { name: "Export backup…" }).isEnabled(), true);
  await failed.getByRole("button", { name: "Retry" }).click();
  await notice(page, "Backup exported").waitFor();
  assert.equal(existsSync(archive), true);

  // A cancelled dialog shows nothing and leaves both buttons enabled.
  await app.answerDialogs(null);
  await data.getByRole("button", { name: "Restore backup…" }).click();
  await data.getByRole("button", { name: "Restore backup…" }).waitFor();
  assert.equal(await data.getByRole("button", { name: "Export backup…" }).isEnabled(), true);
});
