// The fixed choices of the assistant's settings: the provider presets with
// their addresses and suggested models, the translation request modes and
// model suggestions, and the answer languages. Shared by every screen that
// shows or changes these settings.
//
// `value` of a preset and of a request mode is what the backend stores in
// llm.json: part of the settings contract, never renamed.

export interface ProviderPreset {
  value: string;
  label: string;
  /** Empty for a preset without a default address. */
  defaultUrl: string;
  hint: string;
  /** Requests leave this machine; an API key may be needed. */
  remote: boolean;
  suggestedChat: string;
  suggestedEmbedding: string;
  suggestedTranslation: string;
}

export const HOSTED_ROUTER_HOST = "openrouter.ai";

/** In the order of their buttons. */
export const PROVIDER_PRESETS: readonly ProviderPreset[] = [
  {
    value: "ollama",
    label: "Ollama",
    defaultUrl: "http://127.0.0.1:11434/v1",
    hint: "Runs on this machine. Nothing leaves it.",
    remote: false,
    suggestedChat: "qwen3:8b",
    suggestedEmbedding: "bge-m3",
    suggestedTranslation: "translategemma-4b-it",
  },
  {
    value: "lmstudio",
    label: "LM Studio",
    defaultUrl: "http://127.0.0.1:1234/v1",
    hint: "Runs on this machine. Start its local server first.",
    remote: false,
    suggestedChat: "gpt-oss-20b",
    suggestedEmbedding: "text-embedding-bge-m3",
    suggestedTranslation: "translategemma-4b-it",
  },
  {
    value: "openrouter",
    label: "OpenRouter",
    defaultUrl: `https://${HOSTED_ROUTER_HOST}/api/v1`,
    hint: "Hundreds of models behind one key, paid by the token. Your questions and the passages behind them leave this machine.",
    remote: true,
    suggestedChat: "openai/gpt-oss-120b",
    suggestedEmbedding: "baai/bge-m3",
    suggestedTranslation: "google/gemma-3-27b-it",
  },
  {
    value: "custom",
    label: "Other endpoint",
    defaultUrl: "",
    hint: "Any OpenAI-compatible endpoint. Your questions and the passages behind them are sent there.",
    remote: true,
    suggestedChat: "",
    suggestedEmbedding: "",
    suggestedTranslation: "",
  },
];

/** Shown in the endpoint field of a preset without a default address. */
export const EXAMPLE_ENDPOINT = "https://api.example.com/v1";

/** The preset named `value`, if it is one of ours. */
export function findPreset(value: string): ProviderPreset | undefined {
  return PROVIDER_PRESETS.find((preset) => preset.value === value);
}

/** The preset whose hint, key field and suggestions apply: a stored value
 * that is none of ours counts as the first preset. */
export function currentPreset(stored: string): ProviderPreset {
  return findPreset(stored) ?? (PROVIDER_PRESETS[0] as ProviderPreset);
}

export interface TranslationRequestMode {
  value: "auto" | "chat" | "prompt";
  label: string;
  hint: string;
}

export const TRANSLATION_REQUEST_MODES: readonly TranslationRequestMode[] = [
  { value: "auto", label: "Auto", hint: "Chat for every model but TranslateGemma, whose template cannot be reached that way." },
  { value: "chat", label: "Chat", hint: "One user message, rendered by the model’s own template." },
  {
    value: "prompt",
    label: "Raw prompt",
    hint: "The template below is posted as written, past the model’s template. You own the turn markers.",
  },
];

export const TRANSLATION_MODEL_SUGGESTIONS: readonly { model: string; note: string }[] = [
  { model: "translategemma-4b-it", note: "fits a laptop GPU" },
  { model: "translategemma-12b-it", note: "better with long sentences" },
];

/** The placeholder of the selected text in a translation template. */
export const TRANSLATION_TEXT_PLACEHOLDER = "{text}";

/** The label of the empty answer language. */
export const SAME_AS_PASSAGE = "Same as the passage";

/** In menu order; the stored value is the name itself, or "" for the
 * language of the passage. */
export const ANSWER_LANGUAGES: readonly string[] = [
  "English",
  "Russian",
  "German",
  "French",
  "Spanish",
  "Italian",
  "Portuguese",
  "Polish",
  "Ukrainian",
  "Turkish",
  "Chinese",
  "Japanese",
  "Korean",
];
