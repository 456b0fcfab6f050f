// The page's client of the assistant settings: the cached settings view, the
// one save routine every screen uses, and the model list of an endpoint.
//
// The save routine sends the whole form: the cached view without
// `hasApiKey`, with the changed fields laid over it. So every patch carries
// each field the backend requires, and `apiKey` only when the change sets it
// (an absent key keeps the stored one). The key is write-only: no reply ever
// carries it back.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { commands, queries, writeCommand, type LlmSettingsPatch, type LlmSettingsView, type ModelInfo } from "../ipc";

export type SettingsChange = Partial<Omit<LlmSettingsPatch, "apiKey">> & { apiKey?: string };

/** The patch that applies `change` to the stored `view`. */
export function settingsPatch(view: LlmSettingsView, change: SettingsChange): LlmSettingsPatch {
  const { hasApiKey: _withheld, keyringError: _reported, ...fields } = view;
  const patch: LlmSettingsPatch = { ...fields, ...change };
  if (change.apiKey === undefined) delete patch.apiKey;
  return patch;
}

/** The stored settings as the page may see them; read once, replaced by
 * every successful save. */
export function useLlmSettings() {
  return useQuery(queries.llmSettings());
}

/** Saves a change over the cached view. The mutation rejects with the
 * backend's text and leaves the cache untouched on failure. */
export function useSaveLlmSettings() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (change: SettingsChange) => {
      const view = queryClient.getQueryData<LlmSettingsView>(queries.llmSettings().queryKey);
      if (!view) return Promise.reject("the settings have not been read yet");
      return writeCommand(queryClient, "save_llm_settings", { patch: settingsPatch(view, change) });
    },
  });
}

/** The models of the active endpoint (no preset), or of another preset's
 * saved endpoint. Not cached: a connection test asks afresh each time. */
export function listLlmModels(preset?: string | null): Promise<ModelInfo[]> {
  return commands.llm_models({ preset: preset ? preset : null });
}
