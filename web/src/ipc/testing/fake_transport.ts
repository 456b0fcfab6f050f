// A transport the tests drive by hand: they see each call, answer it with
// any envelope in any order, and emit events whenever they like.
import type { Envelope, EventSink, Transport } from "../transport";

export interface SentCall {
  cmd: string;
  args: Record<string, unknown>;
  answer: (envelope: Envelope) => void;
}

export class FakeTransport implements Transport {
  readonly sent: SentCall[] = [];
  /** Runs as each call is sent, before the test sees it. */
  onSend: ((call: SentCall) => void) | null = null;
  private sink: EventSink | null = null;
  private baselineSink: ((seq: number) => void) | null = null;

  constructor(private readonly baseline = 0) {}

  connect(sink: EventSink, onBaseline: (seq: number) => void): Promise<number> {
    this.sink = sink;
    this.baselineSink = onBaseline;
    return Promise.resolve(this.baseline);
  }

  send(cmd: string, args: Record<string, unknown>): Promise<Envelope> {
    return new Promise((resolve) => {
      const call = { cmd, args, answer: resolve };
      this.sent.push(call);
      this.onSend?.(call);
    });
  }

  emit(seq: number, name: string, payload: unknown = null): void {
    if (!this.sink) throw new Error("emit before connect");
    this.sink(seq, name, payload);
  }

  raiseBaseline(seq: number): void {
    this.baselineSink?.(seq);
  }

  /** The last call sent with this name. */
  last(cmd: string): SentCall {
    const found = [...this.sent].reverse().find((c) => c.cmd === cmd);
    if (!found) throw new Error(`no call of ${cmd} was sent`);
    return found;
  }

  assetUrl(path: string): string {
    return "fake://" + path;
  }
}

/** Lets every queued promise continuation run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
