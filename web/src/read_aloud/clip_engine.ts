// What the engines that play fetched clips (the online voices, the system
// voices) share: the player, the generation that tells the current utterance
// from a stopped or replaced one, and pause, resume and stop.
import { ClipPlayer, type AudioFactory } from "./clip_player";

export abstract class ClipEngine {
  protected readonly player: ClipPlayer;
  /** Raised by every speak and stop; a clip of an older generation is dropped. */
  protected generation = 0;
  protected speaking = false;
  protected paused = false;

  protected constructor(makeAudio?: AudioFactory) {
    this.player = new ClipPlayer(makeAudio);
  }

  pause(): boolean {
    if (!this.speaking) return false;
    this.paused = true;
    this.player.pause();
    return true;
  }

  resume(): void {
    this.paused = false;
    this.player.resume();
  }

  stop(): void {
    this.generation++;
    this.speaking = false;
    this.paused = false;
    this.player.release();
  }
}
