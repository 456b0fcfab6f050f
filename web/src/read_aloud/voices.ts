// The voice list as the picker shows it: online and local groups, local
// voices by quality then name, names without their quality suffix; the
// speeds of the speed menu; and the stored consent to online voices.
import type { Voice, VoiceQuality } from "./engine";
import { STORAGE_KEYS } from "../lib/storage_keys";

export const SPEED_STEPS = [0.75, 1, 1.25, 1.5, 1.75, 2, 2.5] as const;

export const speedLabel = (rate: number) => `${rate}×`;

const QUALITY_ORDER: Record<VoiceQuality, number> = { premium: 0, enhanced: 1, default: 2 };

const byName = (a: Voice, b: Voice) => a.name.localeCompare(b.name);

export function groupVoices(voices: readonly Voice[]): { local: Voice[]; remote: Voice[] } {
  const local = voices.filter((v) => v.local);
  const remote = voices.filter((v) => !v.local);
  local.sort((a, b) => QUALITY_ORDER[a.quality ?? "default"] - QUALITY_ORDER[b.quality ?? "default"] || byName(a, b));
  remote.sort(byName);
  return { local, remote };
}

/** "Ava (Premium)" is listed as "Ava" with a badge. */
export function voiceDisplayName(voice: Voice): string {
  if (voice.quality === "premium") return voice.name.replace(/\s*\(Premium\)$/, "");
  if (voice.quality === "enhanced") return voice.name.replace(/\s*\(Enhanced\)$/, "");
  return voice.name;
}

/** What the picker's search matches. */
export const voiceSearchText = (voice: Voice) => `${voice.name} ${voice.lang}`;

export function onlineVoicesAccepted(): boolean {
  try {
    return globalThis.localStorage?.getItem(STORAGE_KEYS.onlineVoiceConsent) === "1";
  } catch {
    return false;
  }
}

export function acceptOnlineVoices(): void {
  try {
    globalThis.localStorage?.setItem(STORAGE_KEYS.onlineVoiceConsent, "1");
  } catch {
    // A refusing storage asks again next time.
  }
}
