import { describe, expect, it } from "vitest";
import type { LlmSettingsView } from "../ipc";
import { settingsPatch } from "./provider_settings";

const view: LlmSettingsView = {
  enabled: true,
  preset: "openrouter",
  baseUrl: "https://openrouter.ai/api/v1",
  chatModel: "m",
  embeddingModel: "e",
  translationModel: "t",
  translationPrompt: "",
  translationRequest: "auto",
  hasApiKey: true,
  translationProvider: "google",
  translationPreset: "",
  strict: true,
  answerLanguage: "",
  temperature: 0.2,
};

describe("the save routine's patch", () => {
  it("carries every field of the view but hasApiKey, with the change laid over it", () => {
    const patch = settingsPatch(view, { chatModel: "other" });
    expect(patch).toEqual({ ...view, hasApiKey: undefined, chatModel: "other" });
    expect("hasApiKey" in patch).toBe(false);
  });

  it("never sends back the keyring's report", () => {
    const patch = settingsPatch({ ...view, hasApiKey: false, keyringError: "io error: the keyring is locked" }, { strict: false });
    expect("keyringError" in patch).toBe(false);
    expect("apiKey" in patch).toBe(false);
  });

  it("carries a key only when the change sets one, the empty key included", () => {
    expect("apiKey" in settingsPatch(view, { strict: false })).toBe(false);
    expect(settingsPatch(view, { apiKey: "sk-1" }).apiKey).toBe("sk-1");
    expect(settingsPatch(view, { apiKey: "" }).apiKey).toBe("");
  });

  it("sends the preset and its address together", () => {
    const patch = settingsPatch(view, { preset: "ollama", baseUrl: "http://127.0.0.1:11434/v1" });
    expect([patch.preset, patch.baseUrl, patch.temperature]).toEqual(["ollama", "http://127.0.0.1:11434/v1", 0.2]);
  });
});
