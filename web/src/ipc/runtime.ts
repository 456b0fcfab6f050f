// The page's one client, and the transport chosen for it at start-up.
//
// Inside the desktop window the shell's script-message handler exists and is
// used; anywhere else the page expects serve mode (a token in its address or
// session storage). Screens never touch transports: they call `invoke`,
// `listen` and the wrappers built on them. Tests install their own client.
import { IpcClient, type EventHandler } from "./client";
import { ServeTransport, readServeToken } from "./serve_transport";
import type { Envelope, Transport } from "./transport";
import { WindowTransport, findWindowBridge } from "./window_transport";

/** Stands in when the page was opened without any backend (for example a
 * plain development server): every call rejects with one clear text. */
class NoBackend implements Transport {
  connect(): Promise<number> {
    return Promise.reject(new Error("no backend: open the page from Stackmere or from `stackmere --serve`"));
  }
  send(): Promise<Envelope> {
    return this.connect().then(() => ({ seq: 0, ok: true, value: null }));
  }
  assetUrl(absolutePath: string): string {
    return "/asset/" + encodeURIComponent(absolutePath);
  }
}

function sessionStore(): Storage | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

/** Chooses the transport for this page. */
export function chooseTransport(): Transport {
  const bridge = findWindowBridge();
  if (bridge) return new WindowTransport(bridge);
  const search = typeof location === "undefined" ? "" : location.search;
  const token = readServeToken(search, sessionStore());
  if (token) return new ServeTransport({ token });
  return new NoBackend();
}

/** True when the page has a Stackmere backend to talk to: the window's
 * bridge, or serve mode's token. */
export function hasBackend(): boolean {
  return !(chooseTransport() instanceof NoBackend);
}

let current: IpcClient | null = null;

/** The page's client, made on first use. */
export function ipcClient(): IpcClient {
  current ??= new IpcClient(chooseTransport());
  return current;
}

/** Replaces the page's client (tests, or a start-up that builds its own). */
export function installClient(client: IpcClient): void {
  current = client;
}

/** Calls a command by name; rejects with the backend's text. Screens use the
 * typed wrappers of commands.ts instead. */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return ipcClient().invoke<T>(cmd, args);
}

/** Subscribes to a backend event; answers the unsubscribe function. */
export function listen<T = unknown>(name: string, handler: EventHandler<T>): () => void {
  return ipcClient().listen<T>(name, handler);
}

/** The URL that shows a file of the data folders (covers, images, documents). */
export function convertFileSrc(absolutePath: string): string {
  return ipcClient().assetUrl(absolutePath);
}
