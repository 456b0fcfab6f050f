// One audio clip at a time from bytes the backend sent: wraps them as a
// blob, plays them through an audio element with pitch preserved, and
// releases the previous clip (handlers, playback, object address) before the
// next one plays. Shared by the online and system voices.
import { failureText } from "./engine";

/** Makes the audio element; tests hand in their own. */
export type AudioFactory = () => HTMLAudioElement;

export const defaultAudioFactory: AudioFactory = () => new Audio();

export class ClipPlayer {
  private audio: HTMLAudioElement | null = null;
  private url: string | null = null;
  /** True while the user's pause holds the clip: an aborted play is expected then. */
  private held = false;

  constructor(private readonly makeAudio: AudioFactory = defaultAudioFactory) {}

  /** Plays `bytes` (or only loads them while `held` says paused). Resolves
   * when the clip ends; rejects with "audio playback failed" for an element
   * error, or the text of a refused play. A released clip never settles. */
  play(bytes: Uint8Array, mime: string, rate: number, held: boolean): Promise<void> {
    this.release();
    this.held = held;
    const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: mime }));
    const audio = this.makeAudio();
    this.audio = audio;
    this.url = url;
    audio.preservesPitch = true;
    // Loading resets the rate to the default one, so both are set.
    audio.defaultPlaybackRate = rate;
    audio.playbackRate = rate;
    audio.src = url;
    return new Promise<void>((resolve, reject) => {
      audio.onended = () => resolve();
      audio.onerror = () => reject(new Error("audio playback failed"));
      if (!held) this.start(audio, reject);
    });
  }

  private start(audio: HTMLAudioElement, reject: (error: Error) => void): void {
    audio.play().catch((error: unknown) => {
      if (this.audio !== audio) return;
      if (this.held && (error as { name?: string })?.name === "AbortError") return;
      reject(new Error(failureText(error)));
    });
  }

  pause(): boolean {
    this.held = true;
    this.audio?.pause();
    return this.audio !== null;
  }

  /** Plays the held clip again, unless it has ended. */
  resume(): void {
    this.held = false;
    const audio = this.audio;
    if (!audio || audio.ended) return;
    audio.play().catch(() => {});
  }

  setRate(rate: number): void {
    if (this.audio) this.audio.playbackRate = rate;
  }

  release(): void {
    const audio = this.audio;
    if (audio) {
      audio.onended = null;
      audio.onerror = null;
      audio.pause();
      audio.removeAttribute("src");
    }
    if (this.url) URL.revokeObjectURL(this.url);
    this.audio = null;
    this.url = null;
  }
}
