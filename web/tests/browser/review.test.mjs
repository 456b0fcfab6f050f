// The review screen against the real backend: a session by keyboard, undo,
// Later, resuming after a reload and after a jump to the card's source, and
// a second session that must not bring back cards just rated.
import assert from "node:assert/strict";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";

/** A notebook of fresh excerpt cards, all due at once, in creation order. */
async function deckOf(app, label, count) {
  const notebook = await app.invoke("create_notebook", { title: uniqueText(label) });
  const cards = [];
  for (let i = 0; i < count; i++) {
    cards.push(
      await app.invoke("create_excerpt", {
        notebookId: notebook.id,
        excerptText: `Card ${i + 1} of ${notebook.title}: the quick brown fox jumps over it.`,
        displayTitle: `${label} card ${i + 1}`,
        color: "blue",
      }),
    );
  }
  return { notebook, cards };
}

async function openReview(page, app) {
  await page.goto(app.pageUrl("/review"));
  await page.getByRole("heading", { name: "Review", exact: true }).waitFor();
}

async function startNotebook(page, title) {
  await page.getByRole("region", { name: "By notebook" }).getByRole("button", { name: title }).click();
  await page.getByTestId("review-card").waitFor();
}

const header = (page) => page.getByTestId("review-session").locator(":scope > div").first();
const currentTitle = (page) => page.getByTestId("review-title").textContent();
const stored = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem("stackmere.reviewSession.v1") ?? "null"));
const notice = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text });

async function reviewState(app, cardId) {
  return app.invoke("get_review_state", { cardId });
}

test("review: a session by keyboard — Space, 3, Ctrl+Z, Later", async ({ page, app }) => {
  const { notebook, cards } = await deckOf(app, "keys", 3);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  assert.match(await header(page).textContent(), /Left 3.*Session 0/);
  assert.equal(await currentTitle(page), "keys card 1");

  await page.keyboard.press("1"); // hidden: does nothing
  await page.keyboard.press("Space");
  await page.getByRole("button", { name: /^Good/ }).waitFor();
  assert.match(await page.getByRole("button", { name: /^Good/ }).textContent(), /^Good\d+(d|mo|y) · 3$/);
  await page.keyboard.press("3");
  await page.getByText("Session 1").waitFor();
  assert.equal(await currentTitle(page), "keys card 2");
  assert.equal((await reviewState(app, cards[0].id)).state, 2);

  await page.keyboard.press("Control+z");
  await page.getByText("Session 0").waitFor();
  assert.equal(await currentTitle(page), "keys card 1");
  // The undone card comes back revealed, and its state is the one before.
  await page.getByRole("button", { name: /^Again/ }).waitFor();
  assert.equal((await reviewState(app, cards[0].id)).state, 0);
  // Only one rating can be undone.
  assert.equal(await page.getByRole("button", { name: "Undo" }).isDisabled(), true);

  await page.keyboard.press("s");
  assert.equal(await currentTitle(page), "keys card 2");
  assert.equal(await page.getByRole("button", { name: /^Good/ }).count(), 0);
  await page.getByRole("button", { name: "Later" }).click();
  assert.equal(await currentTitle(page), "keys card 3");
  assert.deepEqual((await stored(page)).queueCardIds, [cards[2].id, cards[0].id, cards[1].id]);
});

test("review: Start all takes every due card, and the last rating ends the session", async ({ page, app }) => {
  await deckOf(app, "all", 1);
  await openReview(page, app);
  const all = page.getByRole("region", { name: "All due cards" });
  await all.getByText(/ready to review/).waitFor();
  await all.getByRole("button", { name: "Start all" }).click();
  await page.getByTestId("review-card").waitFor();
  const left = Number(/Left (\d+)/.exec(await header(page).textContent())[1]);
  for (let i = 0; i < left; i++) {
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: /^Easy/ }).click();
    if (i < left - 1) await page.getByText(`Session ${i + 1}`).waitFor();
  }
  await page.getByText(`Session done — ${left} cards reviewed`).waitFor();
  await page.getByText(/^Reviewed today: \d+ · Streak: \d+d$/).waitFor();
  assert.equal(await stored(page), null);
  await page.getByRole("button", { name: "Undo last rating" }).click();
  await page.getByRole("button", { name: /^Again/ }).waitFor();
  assert.match(await header(page).textContent(), new RegExp(`Left 1.*Session ${left - 1}`));
});

test("review: reloading in the middle of a session resumes it", async ({ page, app }) => {
  const { notebook, cards } = await deckOf(app, "reload", 3);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  await page.keyboard.press("Space");
  await page.keyboard.press("3");
  await page.getByText("Session 1").waitFor();
  // A card rated elsewhere in the meantime is dropped from the resumed queue.
  const due = await reviewState(app, cards[2].id);
  await app.invoke("apply_review", {
    cardId: cards[2].id,
    outcome: { state: 2, due: Date.now() + 5 * 86_400_000, stability: 5, difficulty: 5, reps: due.reps + 1, lapses: 0, rating: 3, elapsedMs: null, fsrsLog: null },
  });
  await page.reload();
  await page.getByTestId("review-card").waitFor();
  assert.match(await header(page).textContent(), /Left 1.*Session 1/);
  assert.equal(await currentTitle(page), "reload card 2");
});

test("review: a session kept overnight in the same tab starts again from the new day's due cards", async ({ page, app }) => {
  const { notebook } = await deckOf(app, "overnight", 3);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  await page.keyboard.press("Space");
  await page.keyboard.press("3");
  await page.getByText("Session 1").waitFor();
  // A card made in the meantime is due too; a session resumed the same day
  // adds none, a new day's session takes it.
  await app.invoke("create_excerpt", {
    notebookId: notebook.id,
    excerptText: "A card made after the session started, due at once.",
    displayTitle: "overnight card 4",
    color: "blue",
  });
  await page.clock.setFixedTime(Date.now() + 86_400_000);
  await page.reload();
  await page.getByTestId("review-card").waitFor();
  assert.match(await header(page).textContent(), /Left 3.*Session 0/);
  assert.deepEqual((await stored(page))?.queueCardIds.length, 3);
});

test("review: jump to source and back returns to the same session", async ({ page, app }) => {
  const { notebook, cards } = await deckOf(app, "jump", 2);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  await page.keyboard.press("Space");
  await page.getByRole("button", { name: "Jump to source" }).click();
  await page.waitForURL((url) => url.pathname === `/notebook/${notebook.id}`);
  const address = new URL(page.url());
  assert.equal(address.searchParams.get("card"), cards[0].id);
  assert.equal(address.searchParams.get("from"), "review");
  await page.goBack();
  await page.getByTestId("review-card").waitFor();
  assert.equal(await currentTitle(page), "jump card 1");
  assert.match(await header(page).textContent(), /Left 2.*Session 0/);
});

test("review: a deck started again after a session does not bring back the cards just rated", async ({ page, app }) => {
  const { notebook, cards } = await deckOf(app, "stale", 2);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  await page.keyboard.press("Space");
  await page.keyboard.press("3");
  await page.getByText("Session 1").waitFor();
  const rated = await reviewState(app, cards[0].id);
  // Leave and start the same deck again in the same showing of the screen.
  await page.getByTestId("review-session").getByRole("button", { name: notebook.title }).click();
  await page.getByRole("region", { name: "By notebook" }).getByRole("button", { name: notebook.title }).waitFor();
  await startNotebook(page, notebook.title);
  assert.equal(await currentTitle(page), "stale card 2");
  assert.match(await header(page).textContent(), /Left 1/);
  // Rating what comes up never touches the card rated before.
  await page.keyboard.press("Space");
  await page.keyboard.press("4");
  await page.getByTestId("review-done").waitFor();
  assert.deepEqual(await reviewState(app, cards[0].id), rated);
});

test("review: a refused rating keeps the card and says why", async ({ page, app }) => {
  const { notebook } = await deckOf(app, "refused", 1);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  await page.route("**/ipc/apply_review", (route) =>
    route.fulfill({ status: 400, contentType: "application/json", headers: { "X-Stackmere-Event-Seq": "0" }, body: JSON.stringify("database error: locked") }),
  );
  await page.keyboard.press("Space");
  await page.keyboard.press("2");
  await notice(page, "Could not save review: database error: locked").waitFor();
  assert.equal(await currentTitle(page), "refused card 1");
  assert.equal(await page.getByRole("button", { name: /^Hard/ }).isEnabled(), true);
});

test("review: the edit dialog changes the prompt in place", async ({ page, app }) => {
  const { notebook } = await deckOf(app, "edit", 2);
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  await page.keyboard.press("e");
  const dialog = page.getByRole("dialog", { name: "Edit this card" });
  await dialog.getByLabel("Card title").fill("Sharper prompt");
  await dialog.getByRole("button", { name: "Save" }).click();
  await dialog.waitFor({ state: "detached" });
  assert.equal(await currentTitle(page), "Sharper prompt");
  assert.match(await header(page).textContent(), /Left 2/);
});

test("review: a card's note is drawn from its Markdown, and markup in it stays text", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: uniqueText("notes") });
  const cases = [
    // [title, note, the note's text as shown, its strong words]
    ["With a title", "Ask **why** it <b>holds</b>", "Ask why it <b>holds</b>", ["why"]],
    [null, "- first point\n- second point", "first pointsecond point", []],
  ];
  for (const [displayTitle, noteMd] of cases) {
    await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle, noteMd, excerptText: "Some passage.", color: "green" });
  }
  await openReview(page, app);
  await startNotebook(page, notebook.title);
  for (const [displayTitle, , shown, strong] of cases) {
    const note = page.getByTestId("review-note");
    await note.getByTestId("markdown-note").waitFor();
    assert.equal(await note.textContent(), shown);
    assert.deepEqual(await note.locator("strong").allTextContents(), strong);
    assert.equal(await note.locator("b").count(), 0);
    if (displayTitle) assert.equal(await currentTitle(page), displayTitle);
    else assert.equal(await note.locator("li").count(), 2);
    await page.keyboard.press("Space");
    await page.keyboard.press("3");
    if (displayTitle) await page.getByTestId("review-title").filter({ hasText: displayTitle }).waitFor({ state: "detached" });
  }
});
