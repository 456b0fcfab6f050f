// Read-aloud through the real backend and the fake web read-aloud endpoint:
// the bar's pause, resume and next over an online voice, the voice picker's
// choice (with its consent step) kept across a reload, and the spoken
// sentence highlighted in both readers and marked as a card with a digit.
import assert from "node:assert/strict";
import { eventually, test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { audioLog, chooseOnlineVoice, focusBook, importSentencesPdf, logAudio, openPdfReader, speakingTexts } from "./read_aloud_support.mjs";
import { buildEpub, importInNotebook, selectText } from "./reader_fixtures.mjs";

test("read aloud: an online voice reads a page with pause, resume and next", async ({ page, app, context, speechEndpoint }) => {
  const tag = uniqueText("aloud").replace(/[^a-z0-9]/gi, "");
  const first = `First ${tag} sentence is here.`;
  const second = `Second ${tag} sentence follows.`;
  const third = `Third ${tag} one ends.`;
  const opened = await importSentencesPdf(app, "aloud.pdf", [[first, second, third], [`Page two ${tag} speaks.`]]);
  await chooseOnlineVoice(context);
  await logAudio(page);
  await openPdfReader(page, app, opened);

  await page.getByRole("button", { name: "Read aloud", exact: true }).click();
  const bar = page.getByTestId("read-aloud-bar");
  const status = page.getByTestId("read-aloud-status");
  await eventually(() => status.textContent(), (text) => text === first, "the first sentence on the bar");
  await eventually(() => audioLog(page), (log) => log.includes("playing"), "the clip playing");
  assert.deepEqual(speechEndpoint.texts(), [first]);
  assert.equal(speechEndpoint.requests[0].query.tl, "en");
  assert.equal(await bar.getByRole("button", { name: "Voice" }).textContent(), "Google English");

  await bar.getByRole("button", { name: "Pause" }).click();
  await bar.getByRole("button", { name: "Resume" }).waitFor();
  await eventually(() => audioLog(page), (log) => log.at(-1) === "pause", "the clip paused");
  await bar.getByRole("button", { name: "Resume" }).click();
  await bar.getByRole("button", { name: "Pause" }).waitFor();
  await eventually(() => audioLog(page), (log) => log.at(-1) === "playing", "the same clip playing again");
  assert.deepEqual(speechEndpoint.texts(), [first], "resuming plays the held audio, it does not fetch again");

  await bar.getByRole("button", { name: "Next sentence" }).click();
  await eventually(() => status.textContent(), (text) => text === second, "the second sentence on the bar");
  await eventually(() => speechEndpoint.texts(), (texts) => texts.length === 2, "the second clip fetched");
  assert.deepEqual(speechEndpoint.texts(), [first, second]);

  // The clip ends by itself and reading moves on.
  await eventually(() => status.textContent(), (text) => text === third, "the third sentence after the second clip ended");
  // The bar names the sentence before its clip's request reaches the endpoint.
  await eventually(() => speechEndpoint.texts(), (texts) => texts.length === 3, "the third clip fetched");
  assert.equal(speechEndpoint.texts()[2], third);

  await bar.getByRole("button", { name: "Stop reading" }).click();
  await bar.waitFor({ state: "detached" });
});

test("read aloud: a failing endpoint stops reading with its text", async ({ page, app, context, speechEndpoint }) => {
  const opened = await importSentencesPdf(app, "aloud-fail.pdf", [["Only one sentence here."]]);
  await chooseOnlineVoice(context);
  await openPdfReader(page, app, opened);
  speechEndpoint.status = 503;
  await page.getByRole("button", { name: "Read aloud", exact: true }).click();
  await page.getByText(/^Read aloud: speech service error: HTTP status server error \(503/).waitFor();
  await page.getByTestId("read-aloud-bar").waitFor({ state: "detached" });
});

test("read aloud: the voice picker asks once for online voices and keeps the choice", async ({ page, app }) => {
  await page.goto(app.pageUrl("/settings"));
  const section = page.getByRole("region", { name: "Read aloud" });
  await section.getByText("The voice and speed a book starts reading at.", { exact: false }).waitFor();
  const trigger = section.getByRole("button", { name: "Voice" });
  assert.equal(await trigger.textContent(), "Automatic");

  const picker = page.getByTestId("voice-picker");
  const consent = "Online voices send the text being read to Google through an unofficial service.";
  await trigger.click();
  const onlineGroup = picker.getByRole("group", { name: "Online" });
  assert.equal(await onlineGroup.getByRole("option").first().textContent(), "Google Arabicar");
  await picker.getByPlaceholder("Search voices…").fill("germ");
  await picker.getByRole("option", { name: /Google German/ }).click();
  await picker.getByText(consent).waitFor();
  await picker.getByRole("button", { name: "Cancel" }).click();
  await picker.getByPlaceholder("Search voices…").waitFor();
  assert.equal(await trigger.textContent(), "Automatic", "Cancel keeps the previous voice");

  await picker.getByPlaceholder("Search voices…").fill("zzz-none");
  await picker.getByText("No voices found.").waitFor();
  await picker.getByPlaceholder("Search voices…").fill("de");
  await picker.getByRole("option", { name: /Google German/ }).click();
  await picker.getByRole("button", { name: "Use online voices" }).click();
  await picker.waitFor({ state: "detached" });
  assert.equal(await trigger.textContent(), "Google German");

  // Consent given once: a further online voice is stored at once.
  await trigger.click();
  await picker.getByRole("option", { name: /Google French/ }).click();
  await picker.waitFor({ state: "detached" });
  assert.equal(await trigger.textContent(), "Google French");

  await section.getByRole("button", { name: "2.5×" }).click();
  await page.reload();
  await section.getByRole("button", { name: "Voice" }).waitFor();
  assert.equal(await section.getByRole("button", { name: "Voice" }).textContent(), "Google French");
  assert.equal(await section.getByRole("button", { name: "2.5×" }).getAttribute("aria-pressed"), "true");
  assert.equal(await section.getByRole("button", { name: "1×" }).getAttribute("aria-pressed"), "false");
  const stored = await page.evaluate(() => [JSON.parse(localStorage.getItem("stackmere.reading")), localStorage.getItem("stackmere.googleTtsNotice")]);
  assert.deepEqual([stored[0].ttsVoiceUri, stored[0].ttsRate, stored[1]], ["google:fr", 2.5, "1"]);
});

/** The highlighted text compared without white space: a range over several
 * text-layer spans has none between them. */
const bare = (text) => text.replace(/\s+/g, "");

/** Pauses and answers the sentence the bar shows then. */
async function pauseOn(page) {
  const bar = page.getByTestId("read-aloud-bar");
  await bar.getByRole("button", { name: "Pause" }).click();
  await bar.getByRole("button", { name: "Resume" }).waitFor();
  await focusBook(page);
  return page.getByTestId("read-aloud-status").textContent();
}

const cardsOf = (app, notebook) => app.invoke("list_cards", { notebookId: notebook.id });

test("read aloud: the spoken PDF sentence is highlighted, follows the reading and a digit makes it a card", async ({ page, app, context }) => {
  const tag = uniqueText("mark").replace(/[^a-z0-9]/gi, "");
  const first = `First ${tag} sentence is here.`;
  const opened = await importSentencesPdf(app, "marked.pdf", [[first, `Second ${tag} sentence runs`, "over two lines.", `Third ${tag} one ends.`]]);
  await chooseOnlineVoice(context);
  await openPdfReader(page, app, opened);

  await page.getByRole("button", { name: "Read aloud", exact: true }).click();
  await eventually(() => speakingTexts(page), (texts) => texts.join("") === first, "the first sentence highlighted");
  assert.equal(await pauseOn(page), first);
  await page.getByTestId("read-aloud-bar").getByRole("button", { name: "Next sentence" }).click();
  await eventually(() => speakingTexts(page), (texts) => texts.length > 0 && texts.join("") !== first, "the highlight moved on");
  const spoken = await pauseOn(page);
  assert.equal(bare((await speakingTexts(page)).join("")), bare(spoken));

  await page.keyboard.press("2");
  const [card] = await eventually(() => cardsOf(app, opened.notebook), (cards) => cards.length === 1, "the sentence's card");
  assert.equal(card.excerptText, spoken);
  assert.equal(card.color, "coral");
  const anchor = JSON.parse(card.anchor);
  assert.deepEqual([anchor.kind, anchor.page, anchor.quote.exact], ["pdf", 1, spoken]);
  assert.ok(anchor.rects.length > 0 && anchor.rects.every((r) => r.w > 0 && r.h > 0), JSON.stringify(anchor.rects));
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.defaultMarker")), "coral");

  // Over an open selection popover the digit is the popover's.
  await selectText(page, `Third ${tag}`, `Third ${tag}`);
  await page.getByTestId("selection-popover").waitFor();
  await page.keyboard.press("4");
  const cards = await eventually(() => cardsOf(app, opened.notebook), (all) => all.length === 2, "the selection's card");
  assert.deepEqual([cards[1].excerptText, cards[1].color], [`Third ${tag}`, "green"]);

  await page.getByTestId("read-aloud-bar").getByRole("button", { name: "Stop reading" }).click();
  await eventually(() => speakingTexts(page), (texts) => texts.length === 0, "the highlight gone");
});

test("read aloud: the spoken e-book sentence is highlighted and a digit in the book frame makes it a card", async ({ page, app, context }) => {
  const tag = uniqueText("bookmark").replace(/[^a-z0-9]/gi, "");
  const first = `The ${tag} river rises.`;
  const second = `It floods the plain each spring.`;
  const book = buildEpub({
    title: `Rivers ${tag}`,
    identifier: tag,
    toc: [{ label: "Rivers", href: "c1.xhtml" }],
    // Line breaks and nested markup inside the sentences: the lookup
    // collapses white space as the spoken text does.
    sections: [{ id: "c1", title: "Rivers", body: `<p>The ${tag}\n   river <em>rises</em>.\n It floods the plain\n each spring.</p>` }],
  });
  const opened = await importInNotebook(app, "rivers.epub", book);
  await chooseOnlineVoice(context);
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  const frame = await eventually(
    async () => {
      for (const f of page.frames()) if (f !== page.mainFrame() && (await f.evaluate((t) => document.body?.textContent?.includes(t), tag).catch(() => false))) return f;
      return null;
    },
    Boolean,
    "the book frame",
  );

  await page.getByRole("button", { name: "Read aloud", exact: true }).click();
  await eventually(() => speakingTexts(frame), (texts) => bare(texts.join("")) === bare(first), "the first sentence highlighted in the book");
  assert.equal(await pauseOn(page), first);
  await page.getByTestId("read-aloud-bar").getByRole("button", { name: "Next sentence" }).click();
  await eventually(() => speakingTexts(frame), (texts) => bare(texts.join("")) === bare(second), "the highlight on the second sentence");
  const spoken = await pauseOn(page);

  await frame.press("body", "3");
  const [card] = await eventually(() => cardsOf(app, opened.notebook), (cards) => cards.length === 1, "the sentence's card");
  assert.deepEqual([card.excerptText, card.color], [spoken, "blue"]);
  const anchor = JSON.parse(card.anchor);
  assert.equal(anchor.kind, "epub");
  assert.match(anchor.cfi, /^epubcfi\(/);
  assert.equal(anchor.quote.exact, spoken);
});
