// JSON text of call arguments that can run to megabytes (a whole book's page
// texts), written in a worker of our own. Writing such a value on the page's
// thread, and encoding the text into a request body there, stalls the page
// for hundreds of milliseconds; cloning the value to the worker costs a small
// part of that.
//
// Where no worker can be made (tests under Node) or the worker fails to
// load, the text is written on the page's thread instead: slower, never
// wrong.
//
// The worker is ended as soon as nothing is waiting on it: its heap holds
// the clone, the whole text and the body of a book's call, and an idle
// worker's heap is not collected (tens of megabytes kept for good after a
// large book was indexed). A call is rare enough that starting a worker
// again costs nothing worth keeping one for.

/** Commands whose argument object is written off the page's thread. */
export const OFF_THREAD_ARGUMENTS: ReadonlySet<string> = new Set(["index_document_content"]);

/** What the worker is asked for: a Blob suits a request body, a string the
 * window bridge's message. */
export type JsonForm = "blob" | "text";

export interface JsonRequest {
  id: number;
  value: unknown;
  as: JsonForm;
}

export type JsonReply = { id: number; ok: true; json: Blob | string } | { id: number; ok: false; error: string };

type JsonOf<F extends JsonForm> = F extends "blob" ? Blob : string;

interface Waiting {
  request: JsonRequest;
  resolve: (json: Blob | string) => void;
  reject: (error: Error) => void;
}

function writeHere(request: JsonRequest): Blob | string {
  const text = JSON.stringify(request.value);
  return request.as === "blob" ? new Blob([text], { type: "application/json" }) : text;
}

let worker: Worker | null | undefined;
let nextId = 1;
const waiting = new Map<number, Waiting>();

/** The shared worker, made on first use; null when none can be had. */
function jsonWorker(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = typeof Worker === "function" ? new Worker(new URL("./json_worker.ts", import.meta.url), { type: "module" }) : null;
  } catch {
    worker = null;
  }
  worker?.addEventListener("message", (message: MessageEvent<JsonReply>) => {
    const reply = message.data;
    const entry = waiting.get(reply.id);
    if (!entry) return;
    waiting.delete(reply.id);
    if (waiting.size === 0) endWorker();
    if (reply.ok) entry.resolve(reply.json);
    else entry.reject(new Error(reply.error));
  });
  // A worker that cannot load is given up for good, and what it was asked
  // for is written here.
  worker?.addEventListener("error", () => {
    worker?.terminate();
    worker = null;
    const stranded = [...waiting.values()];
    waiting.clear();
    for (const entry of stranded) settleHere(entry);
  });
  return worker;
}

/** Ends an idle worker; the next call makes a new one. */
function endWorker(): void {
  worker?.terminate();
  worker = undefined;
}

function settleHere({ request, resolve, reject }: Waiting): void {
  try {
    resolve(writeHere(request));
  } catch (error) {
    reject(error instanceof Error ? error : new Error(String(error)));
  }
}

/** `value` as JSON text, written in the worker. Rejects as JSON.stringify
 * would throw (a cycle, a BigInt); a value the worker cannot be handed (a
 * function inside) is written here. */
export function jsonOffThread<F extends JsonForm>(value: unknown, as: F): Promise<JsonOf<F>> {
  return new Promise<Blob | string>((resolve, reject) => {
    const entry: Waiting = { request: { id: nextId++, value, as }, resolve, reject };
    const target = jsonWorker();
    if (!target) return settleHere(entry);
    try {
      target.postMessage(entry.request);
      waiting.set(entry.request.id, entry);
    } catch {
      settleHere(entry);
    }
  }) as Promise<JsonOf<F>>;
}
