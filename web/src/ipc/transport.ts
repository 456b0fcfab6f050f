// The shape every way of reaching the backend shares.
//
// A transport carries calls and events and nothing else: it does not order
// replies against events (the client does, in client.ts) and it does not
// interpret command results. Two exist: the window's script-message bridge
// (window_transport.ts) and serve mode's HTTP + server-sent events
// (serve_transport.ts); tests use their own.

/** The answer to one call, stamped with the sequence number of the last
 * event the backend had emitted before it answered. */
export type Envelope =
  | { seq: number; ok: true; value: unknown }
  | { seq: number; ok: true; bytes: Uint8Array }
  | { seq: number; ok: false; error: string };

/** Receives backend events in the order the backend emitted them. */
export type EventSink = (seq: number, name: string, payload: unknown) => void;

export interface Transport {
  /** Starts event delivery to `sink` and resolves with the baseline: the
   * sequence number of the last event emitted before delivery began. Events
   * numbered above it reach `sink`; none at or below it are owed. The sink may
   * also be told of a new baseline later (a reconnect that lost events) through
   * `onBaseline`. */
  connect(sink: EventSink, onBaseline: (seq: number) => void): Promise<number>;

  /** Sends one call. Resolves with its envelope, a command's rejection
   * included; rejects (with a text) only when the call could not be carried. */
  send(cmd: string, args: Record<string, unknown>): Promise<Envelope>;

  /** The URL under which the page may load a file of the data folders. */
  assetUrl(absolutePath: string): string;
}

/** Decodes standard base64 into bytes. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Text of anything thrown, for rejections the backend did not word. */
export function describeFailure(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
