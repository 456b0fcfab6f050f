// The online voices: each sentence goes to the backend's `synthesize_speech`
// in pieces of at most 200 code units, fetched one at a time just before it
// plays, and played as MP3. Only inside Stackmere (the backend is needed).
import { commands, hasBackend, rejectionText } from "../ipc";
import { ClipEngine } from "./clip_engine";
import type { AudioFactory } from "./clip_player";
import { clamp, failureText, type SpeakOptions, type SpeechEngine, type Voice } from "./engine";
import { chunkForOnlineVoice } from "./online_chunks";

export const ONLINE_VOICE_PREFIX = "google:";

const ONLINE_LANGUAGES: [code: string, name: string][] = [
  ["en", "English"],
  ["ru", "Russian"],
  ["uk", "Ukrainian"],
  ["de", "German"],
  ["fr", "French"],
  ["es", "Spanish"],
  ["it", "Italian"],
  ["pt", "Portuguese"],
  ["nl", "Dutch"],
  ["pl", "Polish"],
  ["tr", "Turkish"],
  ["cs", "Czech"],
  ["sv", "Swedish"],
  ["ja", "Japanese"],
  ["ko", "Korean"],
  ["zh-CN", "Chinese"],
  ["ar", "Arabic"],
  ["hi", "Hindi"],
];

export const ONLINE_VOICES: readonly Voice[] = ONLINE_LANGUAGES.map(([code, name]) => ({
  id: ONLINE_VOICE_PREFIX + code,
  name: "Google " + name,
  lang: code,
  local: false,
}));

export type Synthesize = (args: { text: string; language: string }) => Promise<Uint8Array>;

export interface OnlineVoiceDeps {
  supported?: boolean;
  synthesize?: Synthesize;
  makeAudio?: AudioFactory;
}

export class OnlineVoiceEngine extends ClipEngine implements SpeechEngine {
  readonly isSupported: boolean;
  private readonly synthesize: Synthesize;

  constructor(deps: OnlineVoiceDeps = {}) {
    super(deps.makeAudio);
    this.isSupported = deps.supported ?? hasBackend();
    this.synthesize = deps.synthesize ?? ((args) => commands.synthesize_speech(args));
  }

  getVoices(): Voice[] {
    return this.isSupported ? [...ONLINE_VOICES] : [];
  }

  subscribeVoices(): () => void {
    return () => {};
  }

  speak(text: string, options: SpeakOptions): void {
    const generation = ++this.generation;
    this.speaking = true;
    this.paused = false;
    const voiceId = options.voiceId ?? "";
    const language = (voiceId.startsWith(ONLINE_VOICE_PREFIX) ? voiceId.slice(ONLINE_VOICE_PREFIX.length) : (options.lang ?? "")) || "en";
    void this.playPieces(generation, chunkForOnlineVoice(text), language, options);
  }

  private async playPieces(generation: number, pieces: string[], language: string, options: SpeakOptions): Promise<void> {
    const current = () => generation === this.generation;
    for (const piece of pieces) {
      let bytes: Uint8Array;
      try {
        bytes = await this.synthesize({ text: piece, language });
      } catch (error) {
        if (current()) this.fail(options, rejectionText(error));
        return;
      }
      if (!current()) return;
      try {
        await this.player.play(bytes, "audio/mpeg", clamp(options.rate ?? 1, 0.5, 4), this.paused);
      } catch (error) {
        if (current()) this.fail(options, failureText(error));
        return;
      }
      if (!current()) return;
    }
    this.speaking = false;
    options.onEnd?.();
  }

  private fail(options: SpeakOptions, message: string): void {
    this.speaking = false;
    options.onError?.(message);
  }

  setPlaybackRate(rate: number): void {
    this.player.setRate(clamp(rate, 0.5, 4));
  }
}
