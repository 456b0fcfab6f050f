// Serve mode's transport: the same backend over HTTP on 127.0.0.1, used by
// the browser test suite.
//
// Calls are `POST /ipc/<name>` with the token header and the JSON argument
// object as the body: 200 answers the JSON value (or application/octet-stream
// bytes), 400 the rejection as one JSON string; every reply carries the
// header X-Stackmere-Event-Seq. Events come over `GET /events` as
// server-sent events: first `ready` with {"seq":N}, then one message per
// event named after it, its id the sequence number. Local files are served
// under /asset/<percent-encoded absolute path>.
//
// The token arrives once in the page address (?token=…) and is kept in
// session storage, so in-page navigation and reloads keep working.
import { jsonOffThread, OFF_THREAD_ARGUMENTS } from "./off_thread_json";
import type { Envelope, EventSink, Transport } from "./transport";
import { STORAGE_KEYS } from "../lib/storage_keys";

/** Every event name the backend emits. An EventSource drops named messages
 * nobody listens for, and a dropped event would hold back the reply stamped
 * with it, so each name is subscribed up front. */
export const BACKEND_EVENTS = [
  "llm-delta",
  "llm-embed-progress",
  "drag-enter",
  "drag-over",
  "drag-leave",
  "drag-drop",
] as const;

const TOKEN_HEADER = "X-Stackmere-Token";
const SEQ_HEADER = "X-Stackmere-Event-Seq";

interface TokenStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The token from the address, remembered; else the remembered one. */
export function readServeToken(search: string, store: TokenStore | null): string | null {
  const fromAddress = new URLSearchParams(search).get("token");
  if (fromAddress) {
    try {
      store?.setItem(STORAGE_KEYS.serveToken, fromAddress);
    } catch {
      // Storage can be unavailable; the address still carries the token.
    }
    return fromAddress;
  }
  try {
    return store?.getItem(STORAGE_KEYS.serveToken) ?? null;
  } catch {
    return null;
  }
}

/** Turns one HTTP reply of /ipc into an envelope. */
export async function envelopeFromResponse(response: Response): Promise<Envelope> {
  const seq = Number(response.headers.get(SEQ_HEADER) ?? "0") || 0;
  if (response.status === 200) {
    const type = response.headers.get("Content-Type") ?? "";
    if (type.startsWith("application/octet-stream")) {
      return { seq, ok: true, bytes: new Uint8Array(await response.arrayBuffer()) };
    }
    const text = await response.text();
    return { seq, ok: true, value: text === "" ? null : (JSON.parse(text) as unknown) };
  }
  if (response.status === 400) {
    const text = await response.text();
    let error: unknown;
    try {
      error = JSON.parse(text);
    } catch {
      error = text;
    }
    return { seq, ok: false, error: typeof error === "string" ? error : text };
  }
  throw new Error(`backend answered HTTP ${response.status}`);
}

type EventSourceFactory = (url: string) => EventSource;

export interface ServeTransportOptions {
  token: string;
  fetch?: typeof fetch;
  openEvents?: EventSourceFactory;
}

export class ServeTransport implements Transport {
  private readonly token: string;
  private readonly fetchFn: typeof fetch;
  private readonly openEvents: EventSourceFactory;

  constructor(options: ServeTransportOptions) {
    this.token = options.token;
    this.fetchFn = options.fetch ?? ((input, init) => fetch(input, init));
    this.openEvents = options.openEvents ?? ((url) => new EventSource(url));
  }

  connect(sink: EventSink, onBaseline: (seq: number) => void): Promise<number> {
    return new Promise((resolve, reject) => {
      const source = this.openEvents("/events?token=" + encodeURIComponent(this.token));
      let ready = false;
      source.addEventListener("ready", (message) => {
        const seq = Number((JSON.parse((message as MessageEvent<string>).data) as { seq: unknown }).seq) || 0;
        if (ready) {
          // A reconnect: whatever was emitted while we were away is lost,
          // and replies must not wait for it.
          onBaseline(seq);
        } else {
          ready = true;
          resolve(seq);
        }
      });
      for (const name of BACKEND_EVENTS) {
        source.addEventListener(name, (message) => {
          const m = message as MessageEvent<string>;
          let payload: unknown = null;
          try {
            payload = JSON.parse(m.data);
          } catch {
            payload = null;
          }
          sink(Number(m.lastEventId), name, payload);
        });
      }
      source.addEventListener("error", () => {
        if (!ready) {
          source.close();
          reject(new Error("could not open the backend's event stream"));
        }
        // After the first ready the browser reconnects by itself.
      });
    });
  }

  async send(cmd: string, args: Record<string, unknown>): Promise<Envelope> {
    const response = await this.fetchFn("/ipc/" + encodeURIComponent(cmd), {
      method: "POST",
      headers: { [TOKEN_HEADER]: this.token, "Content-Type": "application/json" },
      body: OFF_THREAD_ARGUMENTS.has(cmd) ? await jsonOffThread(args, "blob") : JSON.stringify(args),
    });
    return envelopeFromResponse(response);
  }

  assetUrl(absolutePath: string): string {
    return "/asset/" + encodeURIComponent(absolutePath) + "?token=" + encodeURIComponent(this.token);
  }
}
