// The Assistant section of the settings screen against the real backend and
// our fake model endpoint: presets and their own fields, the key that goes
// to the keyring and never back to the page, the connection test, the model
// pickers, and a refused save. Each test starts from no llm.json and clears
// any key it stored, so the keyring holds nothing of the suite afterwards.
import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { modelList, reply } from "./fake_model_endpoint.mjs";
import { test } from "./harness.mjs";

const settingsFile = (app) => join(app.dataHome, "com.stackmere.app", "llm.json");
const readSettingsFile = (app) => JSON.parse(readFileSync(settingsFile(app), "utf8"));

async function openAssistantSettings(page, app) {
  rmSync(settingsFile(app), { force: true });
  await page.goto(app.pageUrl("/settings"));
  const section = page.getByRole("region", { name: "Assistant" });
  await section.getByRole("group", { name: "Provider" }).waitFor();
  return section;
}

const notice = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text });
const presetButton = (section, label) => section.getByRole("group", { name: "Provider" }).getByRole("button", { name: label });
const endpointField = (section) => section.getByLabel("Endpoint");

/** Types an address and leaves the field, which saves it; resolves once the
 * save has answered. */
async function setEndpoint(page, section, address) {
  const saved = page.waitForResponse((response) => response.url().includes("/ipc/save_llm_settings"));
  await endpointField(section).fill(address);
  await endpointField(section).blur();
  await saved;
}

/** Every reply body of a command call the page receives from now on. */
function recordReplies(page) {
  const bodies = [];
  page.on("response", async (response) => {
    if (!new URL(response.url()).pathname.startsWith("/ipc/")) return;
    bodies.push(await response.text().catch(() => ""));
  });
  return bodies;
}

const ROUTER_MODELS = modelList.router([
  { id: "acme/chat-large", modalities: ["text"], context: 131_072, prompt: "0.00000015", completion: "0.0000006" },
  { id: "acme/thinker", modalities: ["text"], context: 1_048_576, prompt: "0", completion: "0", reasons: true },
  { id: "acme/embed-m3", modalities: ["embeddings"], context: 8_192, prompt: "0.000000004" },
]);

test("assistant settings: a key goes to the keyring, never to llm.json or the page", async ({ page, app, modelEndpoint }) => {
  const replies = recordReplies(page);
  const section = await openAssistantSettings(page, app);
  const key = "sk-test-" + Math.random().toString(36).slice(2);
  modelEndpoint.on("GET", "/v1/models", reply.json(200, ROUTER_MODELS));

  await presetButton(section, "Other endpoint").click();
  await section.getByText("Any OpenAI-compatible endpoint.", { exact: false }).waitFor();
  await setEndpoint(page, section, modelEndpoint.baseUrl);

  // Listing needs no key, and the page says a question will.
  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "Reached the endpoint — 3 models listed").waitFor();
  assert.equal(modelEndpoint.requestsTo("/v1/models")[0].headers.authorization, undefined);

  const keyField = section.getByLabel("API key");
  assert.equal(await section.getByRole("button", { name: "Save", exact: true }).isDisabled(), true);
  await keyField.fill(key);
  await section.getByRole("button", { name: "Save", exact: true }).click();
  await section.getByText("(one is stored)").waitFor();
  assert.equal(await keyField.inputValue(), "");
  assert.equal(await keyField.getAttribute("placeholder"), "••••••••");

  const stored = readSettingsFile(app);
  assert.equal(stored.apiKey, "");
  for (const profile of Object.values(stored.profiles)) assert.equal(profile.apiKey, "");
  assert.equal(readFileSync(settingsFile(app), "utf8").includes(key), false);

  // The key comes back from the keyring for the next request.
  modelEndpoint.requests = [];
  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "Connected — 3 models available").waitFor();
  assert.equal(modelEndpoint.requestsTo("/v1/models")[0].headers.authorization, `Bearer ${key}`);

  await page.reload();
  await section.getByText("(one is stored)").waitFor();
  assert.equal(await section.getByLabel("API key").inputValue(), "");
  assert.equal(replies.some((body) => body.includes(key)), false, "a reply carried the key");
  assert.equal((await page.content()).includes(key), false);

  await section.getByRole("button", { name: "Clear" }).click();
  await section.getByText("(one is stored)").waitFor({ state: "detached" });
  modelEndpoint.requests = [];
  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "Reached the endpoint").last().waitFor();
  assert.equal(modelEndpoint.requestsTo("/v1/models")[0].headers.authorization, undefined);
});

test("assistant settings: the test lists models with their details and the pickers store them", async ({ page, app, modelEndpoint }) => {
  const section = await openAssistantSettings(page, app);
  modelEndpoint.on("GET", "/v1/models", reply.json(200, ROUTER_MODELS));
  await setEndpoint(page, section, modelEndpoint.baseUrl);
  const chatPicker = section.getByTestId("model-picker-chat");
  assert.equal(await chatPicker.getByRole("textbox").getAttribute("placeholder"), "Test the connection to list models");
  await chatPicker.getByText("Suggested:").waitFor();

  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "Connected — 3 models available").waitFor();
  assert.equal(await section.getByTestId("model-summary").textContent(), "2 chat · 1 embedding");
  // Both requests of the list went out: the plain one and the embeddings one.
  assert.deepEqual(
    modelEndpoint.requestsTo("/v1/models").map((request) => request.query),
    ["", "output_modalities=embeddings"],
  );

  await chatPicker.getByRole("button", { name: "Not selected" }).click();
  const list = page.getByRole("dialog");
  await list.getByPlaceholder("Search 2 models…").waitFor();
  const large = list.getByRole("option").filter({ hasText: "acme/chat-large" });
  assert.match(await large.textContent(), /131K context · \$0\.15\/\$0\.6 per M/);
  const thinker = list.getByRole("option").filter({ hasText: "acme/thinker" });
  assert.match(await thinker.textContent(), /thinks.*1\.05M context · free/);
  await list.getByPlaceholder("Search 2 models…").fill("chat large");
  await list.getByRole("option").filter({ hasText: "acme/thinker" }).waitFor({ state: "detached" });
  await large.click();
  await chatPicker.getByRole("button", { name: "acme/chat-large" }).waitFor();
  assert.equal(readSettingsFile(app).chatModel, "acme/chat-large");

  await chatPicker.getByRole("button", { name: "acme/chat-large" }).click();
  await page.getByRole("dialog").getByRole("option").filter({ hasText: "acme/thinker" }).click();
  await section.getByText("Thinks before answering — see the note below if it returns nothing.").waitFor();

  const embedPicker = section.getByTestId("model-picker-embedding");
  await embedPicker.getByRole("button", { name: "Not selected" }).click();
  const embedRow = page.getByRole("dialog").getByRole("option").filter({ hasText: "acme/embed-m3" });
  assert.match(await embedRow.textContent(), /8K context · <\$0\.01\/M/);
  await embedRow.click();
  await embedPicker.getByRole("button", { name: "acme/embed-m3" }).waitFor();
  assert.equal(readSettingsFile(app).embeddingModel, "acme/embed-m3");
});

test("assistant settings: switching presets and back brings each preset's own fields", async ({ page, app, modelEndpoint }) => {
  const section = await openAssistantSettings(page, app);
  modelEndpoint.on("GET", "/v1/models", reply.json(200, modelList.plain(["llama-local", "nomic-embed"])));
  assert.equal(await presetButton(section, "Ollama").getAttribute("aria-pressed"), "true");
  await section.getByText("Runs on this machine. Nothing leaves it.").waitFor();
  assert.equal(await section.getByLabel("API key").count(), 0);

  await setEndpoint(page, section, modelEndpoint.baseUrl);
  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "Connected — 2 models available").waitFor();
  assert.equal(await section.getByTestId("model-summary").textContent(), "2 models found");
  const chatPicker = section.getByTestId("model-picker-chat");
  await chatPicker.getByRole("button", { name: "Not selected" }).click();
  await page.getByRole("dialog").getByRole("option").filter({ hasText: "llama-local" }).click();
  await chatPicker.getByRole("button", { name: "llama-local" }).waitFor();

  await presetButton(section, "LM Studio").click();
  await section.getByText("Runs on this machine. Start its local server first.").waitFor();
  await page.waitForFunction(() => document.querySelector("#assistant-endpoint")?.value === "http://127.0.0.1:1234/v1");
  assert.equal(await presetButton(section, "LM Studio").getAttribute("aria-pressed"), "true");
  // The tested list went with the preset; the new preset has no models yet.
  assert.equal(await section.getByTestId("model-summary").count(), 0);
  assert.equal(await chatPicker.getByRole("textbox").inputValue(), "");
  await chatPicker.getByText("gpt-oss-20b").waitFor();

  await presetButton(section, "Ollama").click();
  await page.waitForFunction((url) => document.querySelector("#assistant-endpoint")?.value === url, modelEndpoint.baseUrl);
  assert.equal(await chatPicker.getByRole("textbox").inputValue(), "llama-local");
  const stored = readSettingsFile(app);
  assert.equal(stored.preset, "ollama");
  assert.deepEqual(Object.keys(stored.profiles).sort(), ["lmstudio", "ollama"]);
  assert.equal(stored.profiles.lmstudio.baseUrl, "http://127.0.0.1:1234/v1");
});

test("assistant settings: a refused save and a failed test show the backend's text", async ({ page, app, modelEndpoint }) => {
  const section = await openAssistantSettings(page, app);
  await setEndpoint(page, section, "   ");
  assert.equal(readSettingsFile(app).baseUrl, "");

  const onOff = section.getByRole("button", { name: "Assistant" });
  await onOff.click();
  await notice(page, "invalid input: a base URL is required").waitFor();
  assert.equal(await onOff.textContent(), "Off");
  assert.equal(readSettingsFile(app).enabled, false);

  await setEndpoint(page, section, modelEndpoint.baseUrl);
  modelEndpoint.on("GET", "/v1/models", reply.json(401, { error: { message: "no such key" } }));
  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "model error: provider refused the request: no such key").waitFor();
  assert.equal(await section.getByTestId("model-summary").count(), 0);

  modelEndpoint.on("GET", "/v1/models", reply.json(200, modelList.plain([])));
  await section.getByRole("button", { name: "Test connection" }).click();
  await notice(page, "The endpoint answered but serves no models").waitFor();
  assert.equal(
    await section.getByTestId("model-picker-chat").getByRole("textbox").getAttribute("placeholder"),
    "The endpoint serves none of these",
  );
  assert.equal(existsSync(settingsFile(app)), true);
});
