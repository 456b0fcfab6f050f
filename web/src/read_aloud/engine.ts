// What every speech engine offers the read-aloud controller, and the voice
// records the bar, the picker and the settings screen list.

export type VoiceQuality = "default" | "enhanced" | "premium";

export interface Voice {
  /** "system:…", "google:…", a web-view voice URI. */
  id: string;
  name: string;
  lang: string;
  /** Served on this machine (false for the online voices). */
  local: boolean;
  quality?: VoiceQuality;
}

export interface SpeakOptions {
  voiceId?: string;
  rate?: number;
  pitch?: number;
  lang?: string;
  /** A character index within the spoken text, at a word the engine reached. */
  onBoundary?: (charIndex: number) => void;
  onEnd?: () => void;
  onError?: (message: string) => void;
}

export interface SpeechEngine {
  readonly isSupported: boolean;
  getVoices(): Voice[];
  /** Answers the function that ends the subscription. */
  subscribeVoices(listener: () => void): () => void;
  speak(text: string, options: SpeakOptions): void;
  /** Prepares the next sentence while the current one plays. */
  prime?(text: string, options: SpeakOptions): void;
  setPlaybackRate?(rate: number): void;
  /** True when the engine really paused (and `resume` continues it). */
  pause(): boolean;
  resume(): void;
  stop(): void;
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** The text of whatever a failed step threw. */
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
