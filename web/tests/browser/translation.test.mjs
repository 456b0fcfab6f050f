// Translation through the real backend, with the web translation service and
// the model endpoint played by our fakes on 127.0.0.1: the consent asked
// once, a translation from the web service, a rate-limited web service
// answered by the model with "Translated by", and the Translation section of
// the settings screen. Texts are unique per test: the backend's cache lives
// as long as the suite's one backend.
import assert from "node:assert/strict";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { reply } from "./fake_model_endpoint.mjs";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, buildPdf, importInNotebook, pageLines, waitFor } from "./reader_fixtures.mjs";

const TRANSLATE_PATH = "/translate_a/single";
const settingsFile = (app) => join(app.dataHome, "com.stackmere.app", "llm.json");

/** A reply of the web service: one [translated, source, null] segment per piece. */
const webTranslation = (pieces, detected = "en") => [pieces.map((piece) => [piece, "x", null]), null, detected];

async function openBook(page, app, tag) {
  const { document, notebook } = await importInNotebook(app, `${tag}.pdf`, buildPdf({ pages: [{ lines: pageLines(tag, 1, 6) }] }));
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=reader`));
  await page.locator('[data-page-number="1"] .textLayer span').first().waitFor();
  return { document, notebook };
}

/** Selects `text` on the text layer and releases the mouse, as a drag would. */
async function select(page, text) {
  await page.evaluate((wanted) => {
    const span = [...document.querySelectorAll(".textLayer span")].find((s) => s.textContent.includes(wanted));
    const node = span.firstChild;
    const range = document.createRange();
    range.setStart(node, node.data.indexOf(wanted));
    range.setEnd(node, node.data.indexOf(wanted) + wanted.length);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    span.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  }, text);
  const popover = page.getByTestId("selection-popover");
  await popover.waitFor();
  return popover;
}

function formOf(request) {
  return Object.fromEntries(new URLSearchParams(request.body));
}

test("translation: asks consent once, then translates a selection through the web service", async ({ page, app, webServices }) => {
  const tag = uniqueText("consent");
  await openBook(page, app, tag);
  await page.evaluate(() => localStorage.setItem("stackmere.translationTargetLanguage", "de"));
  webServices.on("POST", TRANSLATE_PATH, reply.json(200, webTranslation(["Hallo ", "Welt"])));

  let popover = await select(page, `${tag} page 1 line 2`);
  await page.keyboard.press("t");
  const panel = popover.getByTestId("translation-panel");
  await panel.getByText("The selected text will be sent to Google through an unofficial translation service.").waitFor();
  assert.equal(webServices.requestsTo(TRANSLATE_PATH).length, 0, "nothing is sent before the consent");

  await panel.getByRole("button", { name: "Translate now" }).click();
  await panel.getByTestId("translation-text").getByText("Hallo Welt").waitFor();
  assert.equal(await panel.getByTestId("translation-caption").textContent(), "EN -> ");
  assert.equal(await panel.getByRole("button", { name: "Target language: German" }).count(), 1);
  assert.equal(await panel.getByTestId("translation-engine").count(), 0, "the web service is not named");
  const [sent] = webServices.requestsTo(TRANSLATE_PATH);
  assert.deepEqual(formOf(sent), { client: "gtx", sl: "auto", tl: "de", dt: "t", q: `${tag} page 1 line 2` });
  assert.equal(sent.headers["content-type"], "application/x-www-form-urlencoded");

  // Another target from the menu translates again and is remembered.
  webServices.on("POST", TRANSLATE_PATH, reply.json(200, webTranslation(["Bonjour"], "en")));
  await panel.getByRole("button", { name: "Target language: German" }).click();
  await page.getByRole("menuitemradio", { name: "French" }).click();
  await panel.getByTestId("translation-text").getByText("Bonjour").waitFor();
  assert.equal(formOf(webServices.requestsTo(TRANSLATE_PATH)[1]).tl, "fr");
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.translationTargetLanguage")), "fr");
  assert.equal(await popover.isVisible(), true, "choosing in the menu keeps the popover");

  // Back to the excerpt actions; a new selection translates at once.
  await panel.getByRole("button", { name: "Back to excerpt actions" }).click();
  await popover.getByRole("button", { name: "Translate selection" }).waitFor();
  webServices.on("POST", TRANSLATE_PATH, reply.json(200, webTranslation(["Troisième"], "en")));
  await page.keyboard.press("Escape");
  popover = await select(page, `${tag} page 1 line 3`);
  await popover.getByRole("button", { name: "Translate selection" }).click();
  await popover.getByTestId("translation-text").getByText("Troisième").waitFor();
  assert.equal(await popover.getByText("Translate now").count(), 0);
});

test("translation: a rate-limited web service is answered by the model, which the panel names", async ({ page, app, modelEndpoint, webServices }) => {
  const tag = uniqueText("fallback");
  writeFileSync(
    settingsFile(app),
    JSON.stringify({ enabled: true, preset: "custom", baseUrl: modelEndpoint.baseUrl, chatModel: "fake-translator", translationProvider: "google" }),
  );
  try {
    const { notebook } = await openBook(page, app, tag);
    await page.evaluate(() => {
      localStorage.setItem("stackmere.translationNoticeSeen", "1");
      localStorage.setItem("stackmere.translationTargetLanguage", "es");
    });
    webServices.on("POST", TRANSLATE_PATH, reply.json(429, { error: "slow down" }));
    modelEndpoint.on("POST", "/v1/chat/completions", reply.chatStream(["Hola ", "mundo"]));

    const popover = await select(page, `${tag} page 1 line 4`);
    await page.keyboard.press("t");
    const panel = popover.getByTestId("translation-panel");
    await panel.getByTestId("translation-text").getByText("Hola mundo").waitFor();
    assert.equal(await panel.getByTestId("translation-engine").textContent(), "Translated by fake-translator");
    assert.equal(webServices.requestsTo(TRANSLATE_PATH).length, 1);
    const [asked] = modelEndpoint.requestsTo("/v1/chat/completions");
    const body = JSON.parse(asked.body);
    assert.equal(body.model, "fake-translator");
    assert.match(body.messages[0].content, /^You are a professional translator into Spanish\./);
    assert.match(body.messages[0].content, new RegExp(`\n\n\n${tag} page 1 line 4$`));

    // "Excerpt + translation" makes a card whose note holds the translation.
    await panel.getByRole("button", { name: "Excerpt + translation" }).click();
    const card = await waitFor(async () => (await app.invoke("list_cards", { notebookId: notebook.id }))[0], "the excerpt card");
    assert.equal(card.noteMd, "**Translation to Spanish**\n\nHola mundo");
    assert.equal(card.excerptText, `${tag} page 1 line 4`);
  } finally {
    rmSync(settingsFile(app), { force: true });
  }
});

test("translation: T over a selection in an e-book opens the panel through the book frame", async ({ page, app, webServices }) => {
  const tag = uniqueText("ebook");
  const book = buildEpub({
    title: `Book ${tag}`,
    identifier: `id-${tag}`,
    author: "Ann Author",
    sections: [{ id: "s1", title: "One", body: `<p>${tag} a sentence to translate here.</p>` }],
  });
  const { document, notebook } = await importInNotebook(app, `${tag}.epub`, book);
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=reader`));
  await page.getByTestId("epub-reader").waitFor();
  await page.evaluate(() => localStorage.setItem("stackmere.translationNoticeSeen", "1"));
  webServices.on("POST", TRANSLATE_PATH, reply.json(200, webTranslation(["Ein Satz"])));

  const frame = await waitFor(async () => {
    for (const candidate of page.frames()) {
      if (candidate === page.mainFrame()) continue;
      const has = await candidate.evaluate((t) => document.body?.textContent?.includes(t) ?? false, tag).catch(() => false);
      if (has) return candidate;
    }
    return null;
  }, "the book frame");
  await frame.evaluate(() => {
    const p = document.querySelector("p");
    const text = p.firstChild;
    const range = document.createRange();
    range.setStart(text, text.data.indexOf("a sentence"));
    range.setEnd(text, text.data.indexOf("a sentence") + "a sentence".length);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    p.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  });
  const popover = page.getByTestId("selection-popover");
  await popover.waitFor();
  await frame.press("body", "t");
  await popover.getByTestId("translation-text").getByText("Ein Satz").waitFor();
  assert.equal(formOf(webServices.requestsTo(TRANSLATE_PATH)[0]).q, "a sentence");
});

test("translation: a failing web service shows its text, and Try again asks afresh", async ({ page, app, webServices }) => {
  const tag = uniqueText("failing");
  await openBook(page, app, tag);
  await page.evaluate(() => localStorage.setItem("stackmere.translationNoticeSeen", "1"));
  webServices.on("POST", TRANSLATE_PATH, reply.text(200, "<html>not json</html>", "text/html"));
  const popover = await select(page, `${tag} page 1 line 5`);
  await page.keyboard.press("t");
  const alert = popover.getByRole("alert");
  await alert.getByText(`translation service error: error decoding response body for url (${webServices.url}${TRANSLATE_PATH})`).waitFor();
  webServices.on("POST", TRANSLATE_PATH, reply.json(500, {}));
  await alert.getByRole("button", { name: "Try again" }).click();
  await popover.getByText("translation service error: the translation service answered 500").waitFor();
  assert.equal(webServices.requestsTo(TRANSLATE_PATH).length, 2);
});

test("translation settings: provider, the switched-off assistant, preset, request and a refused template", async ({ page, app, modelEndpoint }) => {
  rmSync(settingsFile(app), { force: true });
  try {
    await page.goto(app.pageUrl("/settings"));
    const section = page.getByRole("region", { name: "Translation" });
    const providers = section.getByRole("group", { name: "Translation provider" });
    await providers.waitFor();
    assert.equal(await providers.getByRole("button", { name: "Google (unofficial)" }).getAttribute("aria-pressed"), "true");
    await section.getByText("An unofficial Google endpoint: nothing to set up", { exact: false }).waitFor();

    // A model while the Assistant is off: only the warning, and no model list.
    await providers.getByRole("button", { name: "A model" }).click();
    await section.getByText("The model provider is off. Turn it on under Assistant", { exact: false }).waitFor();
    assert.equal(await section.getByText("Translation model").count(), 0);
    assert.equal(modelEndpoint.requests.length, 0);

    // Switched on with an endpoint: the model controls, and the list is asked for.
    const view = await app.invoke("llm_settings");
    const { hasApiKey: _withheld, ...fields } = view;
    await app.invoke("save_llm_settings", { patch: { ...fields, enabled: true, preset: "custom", baseUrl: modelEndpoint.baseUrl } });
    await page.reload();
    await section.getByRole("group", { name: "Translation preset" }).waitFor();
    await section.getByText("Follows whichever provider the Assistant is on.").waitFor();
    // The page asks for the list as it opens, through the backend: it may
    // reach the endpoint after the controls are drawn.
    await waitFor(() => modelEndpoint.requestsTo("/v1/models").length >= 1, "the model list asked for");
    await section.getByRole("group", { name: "Translation preset" }).getByRole("button", { name: "Ollama" }).click();
    await section.getByText("Its endpoint and key come from what you set up under Assistant; only the model is chosen here.").waitFor();
    assert.equal((await app.invoke("llm_settings")).translationPreset, "ollama");

    await section.getByRole("group", { name: "Request" }).getByRole("button", { name: "Raw prompt" }).click();
    await section.getByText("On Raw prompt this is sent verbatim, turn markers and all.", { exact: false }).waitFor();
    assert.equal((await app.invoke("llm_settings")).translationRequest, "prompt");

    const template = section.getByLabel("Prompt template");
    await template.fill("Translate please");
    await template.blur();
    await page.locator("[data-sonner-toast]").filter({ hasText: "{text}" }).waitFor();
    await waitFor(async () => (await template.inputValue()) === "", "the stored template shown again");
    await template.fill("Into {language}: {text}");
    const saved = page.waitForResponse((response) => response.url().includes("/ipc/save_llm_settings"));
    await template.blur();
    await saved;
    assert.equal((await app.invoke("llm_settings")).translationPrompt, "Into {language}: {text}");
  } finally {
    rmSync(settingsFile(app), { force: true });
  }
});
