// A scripted speech engine for the controller's and the hooks' tests: it
// records what it was asked to say and lets the test end or fail a sentence.
import type { SpeakOptions, SpeechEngine, Voice } from "../engine";

export class FakeEngine implements SpeechEngine {
  readonly isSupported = true;
  spoken: { text: string; options: SpeakOptions }[] = [];
  primed: string[] = [];
  rates: number[] = [];
  pauses = 0;
  resumes = 0;
  stops = 0;
  voices: Voice[] = [];

  /** Whether `pause` really pauses (online voices) or not (web speech). */
  constructor(private readonly canPause = false) {}

  getVoices(): Voice[] {
    return this.voices;
  }
  subscribeVoices(): () => void {
    return () => {};
  }
  speak(text: string, options: SpeakOptions): void {
    this.spoken.push({ text, options });
  }
  prime(text: string): void {
    this.primed.push(text);
  }
  setPlaybackRate(rate: number): void {
    this.rates.push(rate);
  }
  pause(): boolean {
    this.pauses++;
    return this.canPause;
  }
  resume(): void {
    this.resumes++;
  }
  stop(): void {
    this.stops++;
  }

  get last(): { text: string; options: SpeakOptions } {
    const last = this.spoken.at(-1);
    if (!last) throw new Error("nothing spoken yet");
    return last;
  }
  texts(): string[] {
    return this.spoken.map((s) => s.text);
  }
  /** Ends the sentence being spoken. */
  finish(): void {
    this.last.options.onEnd?.();
  }
}

/** Lets every pending promise callback run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
