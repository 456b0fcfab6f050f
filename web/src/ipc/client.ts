// The page's one command and event client, over whichever transport start-up
// chose.
//
// It owns the ordering rule that lets screens trust what they see: a reply
// stamped with event sequence number S is handed to its caller only after
// every event numbered S or less has been handed to the listeners. So the
// "llm-delta" pieces of an answer, or the progress of an embedding run, are
// always in place before the call that emitted them resolves. Events at or
// below the baseline (emitted before this page connected) are never owed;
// events that do arrive are delivered once each, in order.
//
// The page runs on one thread; nothing here locks. A rejection is always the
// backend's text, a plain string, never parsed.
import { describeFailure, type Envelope, type Transport } from "./transport";

/** One delivered backend event. */
export interface BackendEvent<T = unknown> {
  event: string;
  /** The event's sequence number. */
  id: number;
  payload: T;
}

export type EventHandler<T = unknown> = (event: BackendEvent<T>) => void;

interface PendingReply {
  seq: number;
  release: () => void;
}

export class IpcClient {
  private readonly transport: Transport;
  private connecting: Promise<void> | null = null;
  private connected = false;
  /** Events that arrived before the baseline was known, in arrival order. */
  private early: Array<{ seq: number; name: string; payload: unknown }> = [];
  /** Highest sequence number delivered to listeners. */
  private lastDelivered = 0;
  /** Every event numbered up to here is delivered or not owed. */
  private seenThrough = 0;
  private pending: PendingReply[] = [];
  private readonly listeners = new Map<string, Set<EventHandler>>();

  constructor(transport: Transport) {
    this.transport = transport;
  }

  /** Connects the event stream once; later calls share the first. A failed
   * attempt is forgotten so the next call tries again. */
  start(): Promise<void> {
    if (!this.connecting) {
      this.connecting = this.transport
        .connect(
          (seq, name, payload) => this.receive(seq, name, payload),
          (seq) => this.raiseBaseline(seq),
        )
        .then((baseline) => {
          this.connected = true;
          const early = this.early;
          this.early = [];
          for (const e of early) this.deliver(e.seq, e.name, e.payload);
          this.raiseBaseline(baseline);
        })
        .catch((error: unknown) => {
          this.connecting = null;
          throw describeFailure(error);
        });
    }
    return this.connecting;
  }

  /** Calls a command. Resolves with its JSON value (or bytes, for the speech
   * commands) after the events it emitted; rejects with the rejection text. */
  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    await this.start();
    let envelope: Envelope;
    try {
      envelope = await this.transport.send(cmd, args);
    } catch (error) {
      throw describeFailure(error);
    }
    await this.caughtUp(envelope.seq);
    if (!envelope.ok) throw envelope.error;
    if ("bytes" in envelope) return envelope.bytes as T;
    return envelope.value as T;
  }

  /** Subscribes to one event name; registration takes effect at once, so a
   * listener made before a call sees every event of that call. Answers the
   * function that ends the subscription. */
  listen<T = unknown>(name: string, handler: EventHandler<T>): () => void {
    let set = this.listeners.get(name);
    if (!set) {
      set = new Set();
      this.listeners.set(name, set);
    }
    const entry = handler as EventHandler;
    set.add(entry);
    return () => {
      const current = this.listeners.get(name);
      current?.delete(entry);
      if (current && current.size === 0) this.listeners.delete(name);
    };
  }

  assetUrl(absolutePath: string): string {
    return this.transport.assetUrl(absolutePath);
  }

  private receive(seq: number, name: string, payload: unknown): void {
    if (!this.connected) {
      this.early.push({ seq, name, payload });
      return;
    }
    this.deliver(seq, name, payload);
    this.releaseReplies();
  }

  private deliver(seq: number, name: string, payload: unknown): void {
    if (seq <= this.lastDelivered) return; // a repeat: each event once
    this.lastDelivered = seq;
    if (seq > this.seenThrough) this.seenThrough = seq;
    const handlers = this.listeners.get(name);
    if (!handlers) return;
    // A copy: a handler may unsubscribe itself or others while we loop.
    for (const handler of [...handlers]) {
      try {
        handler({ event: name, id: seq, payload });
      } catch (error) {
        console.error(`listener of "${name}" failed`, error);
      }
    }
  }

  private raiseBaseline(seq: number): void {
    if (seq > this.seenThrough) this.seenThrough = seq;
    if (this.connected) this.releaseReplies();
  }

  private caughtUp(seq: number): Promise<void> {
    if (seq <= this.seenThrough) return Promise.resolve();
    return new Promise((release) => {
      this.pending.push({ seq, release });
    });
  }

  private releaseReplies(): void {
    if (this.pending.length === 0) return;
    const ready = this.pending.filter((p) => p.seq <= this.seenThrough);
    if (ready.length === 0) return;
    this.pending = this.pending.filter((p) => p.seq > this.seenThrough);
    ready.sort((a, b) => a.seq - b.seq);
    for (const p of ready) p.release();
  }
}
