// Operating-system voices through the backend (`list_system_voices`,
// `synthesize_system_speech`, WAV audio). The backend has them only on an
// Apple platform; elsewhere this engine offers no voices and never calls it.
// The next sentence is synthesised while the current one plays.
import { commands, hasBackend, rejectionText } from "../ipc";
import { isMacPlatform } from "../lib/platform";
import { ClipEngine } from "./clip_engine";
import type { AudioFactory } from "./clip_player";
import { clamp, failureText, type SpeakOptions, type SpeechEngine, type Voice } from "./engine";

export const SYSTEM_VOICE_PREFIX = "system:";

export interface SystemVoiceDeps {
  supported?: boolean;
  listVoices?: () => Promise<{ id: string; name: string; lang: string; quality: Voice["quality"] }[]>;
  synthesize?: (args: { text: string; voice: string; rate: number }) => Promise<Uint8Array>;
  makeAudio?: AudioFactory;
}

interface Primed {
  key: string;
  audio: Promise<Uint8Array>;
}

export class SystemVoiceEngine extends ClipEngine implements SpeechEngine {
  readonly isSupported: boolean;
  private readonly deps: Required<Omit<SystemVoiceDeps, "makeAudio" | "supported">>;
  private voices: Voice[] = [];
  private fetched = false;
  private readonly listeners = new Set<() => void>();
  private primed: Primed | null = null;
  private synthesisRate = 1;

  constructor(deps: SystemVoiceDeps = {}) {
    super(deps.makeAudio);
    this.isSupported = deps.supported ?? (hasBackend() && isMacPlatform());
    this.deps = {
      listVoices: deps.listVoices ?? (() => commands.list_system_voices()),
      synthesize: deps.synthesize ?? ((args) => commands.synthesize_system_speech(args)),
    };
  }

  private fetchOnce(): void {
    if (this.fetched || !this.isSupported) return;
    this.fetched = true;
    this.deps
      .listVoices()
      .then((list) => {
        this.voices = list.map((v) => ({ id: SYSTEM_VOICE_PREFIX + v.id, name: v.name, lang: v.lang, local: true, quality: v.quality }));
        for (const listener of [...this.listeners]) listener();
      })
      .catch(() => {});
  }

  getVoices(): Voice[] {
    this.fetchOnce();
    return [...this.voices];
  }

  subscribeVoices(listener: () => void): () => void {
    this.listeners.add(listener);
    this.fetchOnce();
    return () => this.listeners.delete(listener);
  }

  private request(text: string, options: SpeakOptions): Primed {
    const voiceId = options.voiceId ?? "";
    const rate = options.rate ?? 1;
    const voice = voiceId.startsWith(SYSTEM_VOICE_PREFIX) ? voiceId.slice(SYSTEM_VOICE_PREFIX.length) : "";
    return { key: [voiceId, rate, text].join("|"), audio: this.deps.synthesize({ text, voice, rate }) };
  }

  speak(text: string, options: SpeakOptions): void {
    const generation = ++this.generation;
    this.speaking = true;
    this.paused = false;
    this.synthesisRate = options.rate ?? 1;
    const key = [options.voiceId ?? "", this.synthesisRate, text].join("|");
    const primed = this.primed?.key === key ? this.primed : null;
    this.primed = null;
    const audio = (primed ?? this.request(text, options)).audio;
    void this.play(generation, audio, options);
  }

  private async play(generation: number, pending: Promise<Uint8Array>, options: SpeakOptions): Promise<void> {
    const current = () => generation === this.generation;
    try {
      const bytes = await pending;
      if (!current()) return;
      await this.player.play(bytes, "audio/wav", 1, this.paused);
    } catch (error) {
      if (current()) {
        this.speaking = false;
        options.onError?.(error instanceof Error ? failureText(error) : rejectionText(error));
      }
      return;
    }
    if (!current()) return;
    this.speaking = false;
    options.onEnd?.();
  }

  prime(text: string, options: SpeakOptions): void {
    const primed = this.request(text, options);
    primed.audio.catch(() => {}); // a failed prime is silent; speak asks again
    this.primed = primed;
  }

  setPlaybackRate(rate: number): void {
    this.player.setRate(clamp(rate / this.synthesisRate, 0.25, 4));
  }

  override stop(): void {
    this.primed = null;
    super.stop();
  }
}
