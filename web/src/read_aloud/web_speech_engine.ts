// The web view's own voices (`speechSynthesis`). It cannot pause in a way
// that resumes reliably, so `pause` answers false and the controller
// restarts the sentence from the last word reached instead.
import type { SpeakOptions, SpeechEngine, Voice } from "./engine";

/** What this engine uses of the window; tests hand in a fake. */
export interface WebSpeechHost {
  speechSynthesis?: SpeechSynthesis;
  SpeechSynthesisUtterance?: typeof SpeechSynthesisUtterance;
}

const QUIET_ERRORS = new Set(["interrupted", "canceled"]);

export class WebSpeechEngine implements SpeechEngine {
  private utterance: SpeechSynthesisUtterance | null = null;

  constructor(private readonly host: WebSpeechHost = globalThis as WebSpeechHost) {}

  get isSupported(): boolean {
    return Boolean(this.host.speechSynthesis && this.host.SpeechSynthesisUtterance);
  }

  getVoices(): Voice[] {
    const voices = this.host.speechSynthesis?.getVoices() ?? [];
    return voices.map((v) => ({ id: v.voiceURI, name: v.name, lang: v.lang, local: v.localService }));
  }

  subscribeVoices(listener: () => void): () => void {
    const synth = this.host.speechSynthesis;
    if (!synth) return () => {};
    synth.addEventListener("voiceschanged", listener);
    return () => synth.removeEventListener("voiceschanged", listener);
  }

  speak(text: string, options: SpeakOptions): void {
    const synth = this.host.speechSynthesis;
    const Utterance = this.host.SpeechSynthesisUtterance;
    if (!synth || !Utterance) {
      options.onError?.("Speech synthesis is not available");
      return;
    }
    synth.cancel();
    const utterance = new Utterance(text);
    const voice = synth.getVoices().find((v) => v.voiceURI === options.voiceId);
    if (voice) utterance.voice = voice;
    if (options.lang) utterance.lang = options.lang;
    utterance.rate = options.rate ?? 1;
    utterance.pitch = options.pitch ?? 1;
    // Only the latest utterance reports: a cancelled one ends or errs late.
    const current = () => this.utterance === utterance;
    utterance.onboundary = (event) => {
      if (current() && (!event.name || event.name === "word")) options.onBoundary?.(event.charIndex);
    };
    utterance.onend = () => {
      if (current()) options.onEnd?.();
    };
    utterance.onerror = (event) => {
      if (!current() || QUIET_ERRORS.has(event.error)) return;
      options.onError?.(event.error || "speech error");
    };
    this.utterance = utterance;
    synth.speak(utterance);
  }

  pause(): boolean {
    return false;
  }

  resume(): void {
    this.host.speechSynthesis?.resume();
  }

  /** Cancels only what this engine started: the first touch of the web
   * view's speech service can take a long while (it connects to the
   * system's speech daemon), and the router stops every engine on every
   * sentence change. */
  stop(): void {
    if (!this.utterance) return;
    this.utterance = null;
    this.host.speechSynthesis?.cancel();
  }
}
