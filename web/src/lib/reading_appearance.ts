// The reader appearance: one record under `STORAGE_KEYS.readingAppearance`,
// shared by both readers (tone) and read-aloud (voice, rate, pitch),
// normalised on every read and write so a hand-edited value can never break
// a reader.
import { useSyncExternalStore } from "react";
import { STORAGE_KEYS } from "./storage_keys";

export type Tone = "paper" | "sepia" | "night";
export type FontFamily = "original" | "serif" | "sans";
export type Flow = "paginated" | "scrolled";

export interface ReadingAppearance {
  tone: Tone;
  fontSize: number;
  lineHeight: number;
  margin: number;
  fontFamily: FontFamily;
  flow: Flow;
  ttsVoiceUri: string;
  ttsRate: number;
  ttsPitch: number;
}

export const DEFAULT_APPEARANCE: ReadingAppearance = {
  tone: "paper",
  fontSize: 17,
  lineHeight: 1.6,
  margin: 6,
  fontFamily: "original",
  flow: "paginated",
  ttsVoiceUri: "",
  ttsRate: 1,
  ttsPitch: 1,
};

/** Bounds of the numeric fields, with their step's rounding. */
export const APPEARANCE_RANGES = {
  fontSize: { min: 13, max: 28, step: 1 },
  lineHeight: { min: 1.2, max: 2.2, step: 0.1 },
  margin: { min: 0, max: 18, step: 1 },
  ttsRate: { min: 0.5, max: 3, step: 0.1 },
  ttsPitch: { min: 0, max: 2, step: 0.1 },
} as const;

type NumericField = keyof typeof APPEARANCE_RANGES;

function choice<T extends string>(value: unknown, choices: readonly T[], fallback: T): T {
  return choices.includes(value as T) ? (value as T) : fallback;
}

function numeric(field: NumericField, value: unknown): number {
  const { min, max, step } = APPEARANCE_RANGES[field];
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_APPEARANCE[field];
  const clamped = Math.min(max, Math.max(min, value));
  return step === 1 ? Math.round(clamped) : Math.round(clamped * 10) / 10;
}

/** Any value as a valid appearance: unknown choices and non-numbers take
 * their defaults, numbers out of range are clamped to it. */
export function normalizeAppearance(raw: unknown): ReadingAppearance {
  const r = (typeof raw === "object" && raw !== null ? raw : {}) as Record<string, unknown>;
  return {
    tone: choice(r.tone, ["paper", "sepia", "night"], "paper"),
    fontSize: numeric("fontSize", r.fontSize),
    lineHeight: numeric("lineHeight", r.lineHeight),
    margin: numeric("margin", r.margin),
    fontFamily: choice(r.fontFamily, ["original", "serif", "sans"], "original"),
    flow: choice(r.flow, ["paginated", "scrolled"], "paginated"),
    ttsVoiceUri: typeof r.ttsVoiceUri === "string" ? r.ttsVoiceUri : "",
    ttsRate: numeric("ttsRate", r.ttsRate),
    ttsPitch: numeric("ttsPitch", r.ttsPitch),
  };
}

export function isDefaultAppearance(a: ReadingAppearance): boolean {
  return (Object.keys(DEFAULT_APPEARANCE) as (keyof ReadingAppearance)[]).every((k) => a[k] === DEFAULT_APPEARANCE[k]);
}

function readStored(): ReadingAppearance {
  try {
    const text = globalThis.localStorage?.getItem(STORAGE_KEYS.readingAppearance);
    return normalizeAppearance(text ? JSON.parse(text) : null);
  } catch {
    return { ...DEFAULT_APPEARANCE };
  }
}

let current: ReadingAppearance = readStored();
const subscribers = new Set<() => void>();

export function getAppearance(): ReadingAppearance {
  return current;
}

/** Merges `changes`, normalises, stores the whole record and tells every
 * reader at once. */
export function updateAppearance(changes: Partial<ReadingAppearance>): void {
  current = normalizeAppearance({ ...current, ...changes });
  try {
    globalThis.localStorage?.setItem(STORAGE_KEYS.readingAppearance, JSON.stringify(current));
  } catch {
    // A refusing storage keeps the value for this session only.
  }
  for (const notify of subscribers) notify();
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

export function useReadingAppearance(): [ReadingAppearance, (changes: Partial<ReadingAppearance>) => void] {
  return [useSyncExternalStore(subscribe, getAppearance), updateAppearance];
}

/** The CSS filter of a PDF page in a tone (the canvas only). */
export const PAGE_TONE_FILTERS: Record<Tone, string> = {
  paper: "none",
  sepia: "sepia(0.42) saturate(0.85) brightness(0.98)",
  night: "invert(1) hue-rotate(180deg) brightness(0.92) contrast(1.05)",
};
