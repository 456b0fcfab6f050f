// Read-aloud through the real backend and the fake web read-aloud endpoint:
// the bar's pause, resume and next over an online voice, and the voice
// picker's choice (with its consent step) kept across a reload.
import assert from "node:assert/strict";
import { eventually, test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { audioLog, chooseOnlineVoice, importSentencesPdf, logAudio, openPdfReader } from "./read_aloud_support.mjs";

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
