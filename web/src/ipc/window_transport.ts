// The desktop window's bridge: the WebKit script-message handler "stackmere".
//
// A call posts one JSON text {cmd, args} and the shell answers with one JSON
// text envelope: {"seq":S,"ok":true,"value":V}, {"seq":S,"ok":true,"bytes":
// "<base64>"} (the speech commands) or {"seq":S,"ok":false,"error":"…"}.
// Events arrive by the shell calling window.__stackmereEvent(seq, name,
// payloadJsonText), in emission order. Local files are served under
// asset://localhost/<percent-encoded absolute path>.
import { jsonOffThread, OFF_THREAD_ARGUMENTS } from "./off_thread_json";
import { base64ToBytes, type Envelope, type EventSink, type Transport } from "./transport";

interface ScriptMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface WebKitBridgeWindow {
  webkit?: { messageHandlers?: { stackmere?: ScriptMessageHandler } };
  __stackmereEvent?: (seq: number, name: string, payload: string) => void;
}

/** The shell's handler when the page runs inside the window, else null. */
export function findWindowBridge(scope: unknown = globalThis): ScriptMessageHandler | null {
  const handler = (scope as WebKitBridgeWindow).webkit?.messageHandlers?.stackmere;
  return handler && typeof handler.postMessage === "function" ? handler : null;
}

/** The shell answers every call through the reply's rejection, whose message
 * is the envelope's text (it makes no script value of its own; see
 * src/shell/bridge.cpp). A rejection without one (no handler) stays one. */
export function envelopeOfRejection(rejection: unknown): string {
  const text = (rejection as { message?: unknown } | null)?.message;
  if (typeof text === "string" && text.startsWith('{"seq":')) return text;
  throw rejection;
}

/** Reads the shell's reply into an envelope; anything malformed is a
 * carriage failure, not a command result. */
export function parseEnvelope(reply: unknown): Envelope {
  const raw: unknown = typeof reply === "string" ? JSON.parse(reply) : reply;
  if (typeof raw !== "object" || raw === null) throw new Error("malformed reply from the window bridge");
  const r = raw as Record<string, unknown>;
  const seq = typeof r.seq === "number" ? r.seq : 0;
  if (r.ok === false) return { seq, ok: false, error: typeof r.error === "string" ? r.error : String(r.error) };
  if (r.ok !== true) throw new Error("malformed reply from the window bridge");
  if (typeof r.bytes === "string") return { seq, ok: true, bytes: base64ToBytes(r.bytes) };
  return { seq, ok: true, value: r.value === undefined ? null : r.value };
}

function parsePayload(text: unknown): unknown {
  if (typeof text !== "string") return text ?? null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export class WindowTransport implements Transport {
  private readonly bridge: ScriptMessageHandler;
  private readonly scope: WebKitBridgeWindow;

  constructor(bridge: ScriptMessageHandler, scope: unknown = globalThis) {
    this.bridge = bridge;
    this.scope = scope as WebKitBridgeWindow;
  }

  async connect(sink: EventSink): Promise<number> {
    // The hook goes in before the baseline is asked for, so no event emitted
    // after the baseline can slip past it.
    this.scope.__stackmereEvent = (seq, name, payload) => sink(Number(seq), String(name), parsePayload(payload));
    const envelope = await this.send("__event_seq", {});
    if (!envelope.ok) throw envelope.error;
    return "value" in envelope && typeof envelope.value === "number" ? envelope.value : envelope.seq;
  }

  async send(cmd: string, args: Record<string, unknown>): Promise<Envelope> {
    const message = OFF_THREAD_ARGUMENTS.has(cmd)
      ? `{"cmd":${JSON.stringify(cmd)},"args":${await jsonOffThread(args, "text")}}`
      : JSON.stringify({ cmd, args });
    const reply = await this.bridge.postMessage(message).then((value) => value, envelopeOfRejection);
    return parseEnvelope(reply);
  }

  assetUrl(absolutePath: string): string {
    return "asset://localhost/" + encodeURIComponent(absolutePath);
  }
}
