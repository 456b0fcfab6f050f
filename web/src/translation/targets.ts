// The translation panel's fixed choices and remembered answers: the target
// languages in menu order, the first-use target taken from the web view's
// language, the consent flag and the chosen target in local storage, the
// selection limit and the note of an "Excerpt + translation" card.
//
// The storage keys and the codes are part of the page's stored contract and
// of the backend's: never renamed.
import { readStoredText as read, writeStoredText as write } from "../lib/stored_text";
import { STORAGE_KEYS } from "../lib/storage_keys";

export interface TranslationTarget {
  code: string;
  label: string;
}

/** In menu order. */
export const TRANSLATION_TARGETS: readonly TranslationTarget[] = [
  { code: "ru", label: "Russian" },
  { code: "en", label: "English" },
  { code: "de", label: "German" },
  { code: "fr", label: "French" },
  { code: "es", label: "Spanish" },
  { code: "it", label: "Italian" },
  { code: "pt", label: "Portuguese" },
  { code: "pl", label: "Polish" },
  { code: "uk", label: "Ukrainian" },
  { code: "tr", label: "Turkish" },
  { code: "zh-CN", label: "Chinese (simplified)" },
  { code: "ja", label: "Japanese" },
  { code: "ko", label: "Korean" },
];

/** The backend's limit, in code points of the normalised selection. */
export const TRANSLATION_MAX_CHARS = 5000;

/** The engine name of the web route; any other engine is a model's name. */
export const WEB_ENGINE = "google";

const FALLBACK_TARGET = "ru";

export function targetLabel(code: string): string | undefined {
  return TRANSLATION_TARGETS.find((target) => target.code === code)?.label;
}

/** The first-use target for the web view's language tag: an exact match of
 * the lower-cased tag, else its part before the first "-" compared exactly,
 * else Russian. */
export function defaultTargetLanguage(languageTag: string): string {
  const lower = languageTag.toLowerCase();
  const exact = TRANSLATION_TARGETS.find((target) => target.code.toLowerCase() === lower);
  if (exact) return exact.code;
  const base = languageTag.split("-")[0];
  return TRANSLATION_TARGETS.find((target) => target.code === base)?.code ?? FALLBACK_TARGET;
}

/** The stored target when it is one of ours, else the web view's default. */
export function initialTarget(languageTag: string): string {
  const stored = read(STORAGE_KEYS.translationTarget);
  if (stored !== null && targetLabel(stored) !== undefined) return stored;
  return defaultTargetLanguage(languageTag);
}

export function rememberTarget(code: string): void {
  write(STORAGE_KEYS.translationTarget, code);
}

export function translationConsentGiven(): boolean {
  return read(STORAGE_KEYS.translationNoticeSeen) === "1";
}

export function giveTranslationConsent(): void {
  write(STORAGE_KEYS.translationNoticeSeen, "1");
}

/** Whether the backend would refuse `text` for its length. */
export function tooLongToTranslate(text: string): boolean {
  let count = 0;
  for (const _ of text) if (++count > TRANSLATION_MAX_CHARS) return true;
  return false;
}

/** The note of an "Excerpt + translation" card. */
export function translationNote(targetCode: string, translatedText: string): string {
  const label = targetLabel(targetCode);
  return `**Translation${label ? ` to ${label}` : ""}**\n\n${translatedText}`;
}
