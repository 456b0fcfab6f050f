// The read-aloud controller: a small state machine over the units of a
// source (PDF pages, e-book sections, one selection) and the sentences of
// the current unit, speaking one sentence at a time through an engine.
//
// Every stop, skip or restart increases a generation counter; each awaited
// result and engine callback checks it when it comes back, so what an older
// generation started can never move the reading on.
import { failureText, type SpeechEngine } from "./engine";
import { splitSentences, type Sentence } from "./sentences";

export interface ReadAloudSource {
  unitCount: number;
  /** Language tag, for the engines and the sentence splitter. */
  locale?: string;
  /** The plain text of a unit, numbered from 1. */
  getUnitText: (unit: number) => Promise<string>;
  /** Brings the unit into view when reading enters it. */
  reveal?: (unit: number) => void;
}

export interface ReadAloudStartOptions {
  /** First unit, default 1. */
  unit?: number;
  /** Start inside the first unit, in UTF-16 code units of its text. */
  charOffset?: number;
  /** Stop mark: reading ends before the first sentence starting at or after
   * `endOffset` in `endUnit` (the whole unit without an offset). */
  endUnit?: number;
  endOffset?: number;
}

export type ReadAloudStatus = "idle" | "loading" | "playing" | "paused";

export interface ActiveSentence {
  unit: number;
  index: number;
  text: string;
  start: number;
  end: number;
}

export interface ReadAloudParams {
  voiceId: string;
  rate: number;
  pitch: number;
}

export interface ReadAloudHost {
  getParams: () => ReadAloudParams;
  onState: (state: { status: ReadAloudStatus; active: ActiveSentence | null }) => void;
  onError: (message: string) => void;
}

interface Mark {
  unit: number;
  offset: number;
}

type Loaded = "loaded" | "gone";

export class ReadAloudController {
  private source: ReadAloudSource | null = null;
  private unit = 0;
  private sentences: Sentence[] = [];
  private index = 0;
  private status: ReadAloudStatus = "idle";
  private startMark: Mark | null = null;
  private stopMark: Mark | null = null;
  private generation = 0;
  /** How far into the current (clipped, trimmed) sentence speech has come. */
  private spokenOffset = 0;
  private enginePaused = false;
  private pauseRequested = false;
  private unitLoading = false;

  constructor(
    private readonly engine: SpeechEngine,
    private readonly host: ReadAloudHost,
  ) {}

  getStatus(): ReadAloudStatus {
    return this.status;
  }

  private setStatus(status: ReadAloudStatus): void {
    this.status = status;
    const showing = (status === "playing" || status === "paused") && !this.unitLoading;
    this.host.onState({ status, active: showing ? this.active() : null });
  }

  private active(): ActiveSentence | null {
    const sentence = this.sentences[this.index];
    if (!sentence) return null;
    const clipped = this.clip(this.unit, sentence);
    return { unit: this.unit, index: this.index, ...clipped };
  }

  private clip(unit: number, sentence: Sentence): Sentence {
    let { start, end } = sentence;
    if (this.startMark && unit === this.startMark.unit && start < this.startMark.offset) {
      start = Math.min(end, this.startMark.offset);
    }
    if (this.stopMark && unit === this.stopMark.unit && end > this.stopMark.offset) {
      end = Math.max(start, this.stopMark.offset);
    }
    const from = start - sentence.start;
    return { text: sentence.text.slice(from, from + (end - start)), start, end };
  }

  private pastStop(unit: number, sentence: Sentence): boolean {
    const mark = this.stopMark;
    if (!mark) return false;
    return unit > mark.unit || (unit === mark.unit && sentence.start >= mark.offset);
  }

  private clearFlags(): void {
    this.spokenOffset = 0;
    this.enginePaused = false;
    this.pauseRequested = false;
    this.unitLoading = false;
  }

  /** Loads unit `n` as the current one. "gone": refused, failed (reading
   * stopped) or outdated; the caller does nothing more. */
  private async loadUnit(n: number, atLast: boolean): Promise<Loaded> {
    const source = this.source;
    if (!source || n < 1 || n > source.unitCount) return "gone";
    const generation = this.generation;
    this.unitLoading = true;
    this.setStatus(this.pauseRequested ? "paused" : "loading");
    let text: string;
    try {
      text = await source.getUnitText(n);
    } catch (error) {
      if (generation === this.generation) {
        this.host.onError(failureText(error));
        this.stop();
      }
      return "gone";
    }
    if (generation !== this.generation) return "gone";
    this.unitLoading = false;
    this.unit = n;
    this.sentences = splitSentences(text, source.locale);
    this.index = atLast ? Math.max(0, this.sentences.length - 1) : 0;
    this.spokenOffset = 0;
    if (this.sentences.length > 0) source.reveal?.(n);
    return "loaded";
  }

  private speakOrShowPaused(): void {
    if (this.pauseRequested) this.setStatus("paused");
    else this.speakCurrent();
  }

  private speakCurrent(): void {
    const source = this.source;
    const sentence = this.sentences[this.index];
    if (!source || !sentence) return;
    if (this.pastStop(this.unit, sentence)) {
      this.stop();
      return;
    }
    const whole = this.clip(this.unit, sentence).text.trim();
    const tail = whole.slice(this.spokenOffset);
    const rest = tail.trim();
    if (rest === "") {
      void this.advance();
      return;
    }
    const base = this.spokenOffset + (tail.length - tail.trimStart().length);
    this.enginePaused = false;
    this.setStatus("playing");
    const params = this.host.getParams();
    const generation = this.generation;
    const current = () => generation === this.generation;
    this.engine.speak(rest, {
      voiceId: params.voiceId || undefined,
      rate: params.rate,
      pitch: params.pitch,
      lang: source.locale,
      onBoundary: (charIndex) => {
        if (current()) this.spokenOffset = Math.min(whole.length, base + charIndex);
      },
      onEnd: () => {
        if (!current()) return;
        this.spokenOffset = 0;
        void this.advance();
      },
      onError: (message) => {
        if (!current()) return;
        this.host.onError(message);
        this.stop();
      },
    });
    const next = this.sentences[this.index + 1];
    if (this.engine.prime && next && !this.pastStop(this.unit, next) && current()) {
      this.engine.prime(this.clip(this.unit, next).text.trim(), {
        voiceId: params.voiceId || undefined,
        rate: params.rate,
        lang: source.locale,
      });
    }
  }

  private async advance(): Promise<void> {
    const source = this.source;
    if (!source) return;
    if (this.index + 1 < this.sentences.length) {
      this.index++;
      this.spokenOffset = 0;
      this.speakCurrent();
      return;
    }
    for (let n = this.unit + 1; n <= source.unitCount; n++) {
      if (this.stopMark && n > this.stopMark.unit) break;
      if ((await this.loadUnit(n, false)) === "gone") return;
      if (this.sentences.length > 0) {
        this.speakOrShowPaused();
        return;
      }
    }
    this.stop();
  }

  async start(source: ReadAloudSource, options: ReadAloudStartOptions = {}): Promise<void> {
    this.generation++;
    this.engine.stop();
    this.clearFlags();
    this.source = source;
    this.sentences = [];
    this.index = 0;
    const first = Math.min(Math.max(1, Math.round(options.unit ?? 1)), Math.max(1, source.unitCount));
    this.stopMark = options.endUnit !== undefined ? { unit: options.endUnit, offset: options.endOffset ?? Infinity } : null;
    this.startMark = options.charOffset !== undefined ? { unit: first, offset: options.charOffset } : null;
    this.setStatus("loading");
    for (let n = first; n <= source.unitCount; n++) {
      if ((await this.loadUnit(n, false)) === "gone") return;
      if (this.sentences.length === 0) continue;
      if (options.charOffset !== undefined && n === first) {
        const found = this.sentences.findIndex((s) => s.end > options.charOffset!);
        this.index = Math.max(0, found);
      }
      this.speakOrShowPaused();
      return;
    }
    this.stop();
  }

  toggle(): void {
    switch (this.status) {
      case "loading":
        this.pauseRequested = true;
        this.setStatus("paused");
        return;
      case "playing":
        if (this.engine.pause()) {
          this.enginePaused = true;
        } else {
          this.generation++;
          this.engine.stop();
        }
        this.setStatus("paused");
        return;
      case "paused":
        if (this.pauseRequested) {
          this.pauseRequested = false;
          if (this.unitLoading) this.setStatus("loading");
          else this.speakCurrent();
          return;
        }
        if (this.enginePaused) {
          this.enginePaused = false;
          this.engine.resume();
          this.setStatus("playing");
          return;
        }
        this.speakCurrent();
        return;
      case "idle":
        return;
    }
  }

  private interrupt(): boolean {
    if (!this.source || this.status === "idle") return false;
    this.generation++;
    this.engine.stop();
    this.clearFlags();
    return true;
  }

  next(): void {
    if (this.interrupt()) void this.advance();
  }

  prev(): void {
    if (!this.interrupt()) return;
    if (this.index > 0) {
      this.index--;
      this.speakCurrent();
      return;
    }
    void this.stepBackAcrossUnits();
  }

  private async stepBackAcrossUnits(): Promise<void> {
    const kept = { unit: this.unit, sentences: this.sentences, index: this.index };
    for (let n = this.unit - 1; n >= 1; n--) {
      if ((await this.loadUnit(n, true)) === "gone") return;
      if (this.sentences.length > 0) {
        this.speakOrShowPaused();
        return;
      }
    }
    // Nothing before: the current sentence again.
    this.unit = kept.unit;
    this.sentences = kept.sentences;
    this.index = kept.index;
    this.speakCurrent();
  }

  setRate(rate: number): void {
    if (this.status === "playing" || (this.status === "paused" && this.enginePaused)) this.engine.setPlaybackRate?.(rate);
  }

  stop(): void {
    this.generation++;
    this.engine.stop();
    this.source = null;
    this.sentences = [];
    this.index = 0;
    this.unit = 0;
    this.startMark = null;
    this.stopMark = null;
    this.clearFlags();
    this.setStatus("idle");
  }
}
