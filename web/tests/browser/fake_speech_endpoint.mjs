// The web read-aloud endpoint on 127.0.0.1 for the browser suite and its
// benchmarks: GET /translate_tts answers a short MP3 clip (made once with
// espeak-ng and lame, committed beside this file) after an optional delay,
// and every request's query is recorded so a test can see what was spoken.
//
// What it deliberately does not do: TLS, any other path (404), or any check
// of the query beyond recording it.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

/** The committed clip: about two seconds of speech, 16 kHz mono MP3. */
export const SPEECH_CLIP = readFileSync(join(here, "speech_clip.mp3"));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class FakeSpeechEndpoint {
  constructor(server, port) {
    this.server = server;
    /** "http://127.0.0.1:PORT", the base STACKMERE_SPEECH_URL takes. */
    this.url = `http://127.0.0.1:${port}`;
    this.sockets = new Set();
    this.reset();
  }

  /** Back to answering at once, with nothing recorded. */
  reset() {
    /** Each request's decoded query ({q, tl, textlen, …}) and when it came. */
    this.requests = [];
    this.delayMs = 0;
    this.status = 200;
    this.stall ??= false;
  }

  /** The texts asked for so far, oldest first. */
  texts() {
    return this.requests.map((request) => request.query.q);
  }

  async handle(incoming, response) {
    const address = new URL(incoming.url, this.url);
    if (incoming.method !== "GET" || address.pathname !== "/translate_tts") {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("no such route");
      return;
    }
    this.requests.push({ query: Object.fromEntries(address.searchParams), at: performance.now() });
    if (this.stall) return;
    if (this.delayMs > 0) await sleep(this.delayMs);
    if (response.destroyed) return;
    if (this.status !== 200) {
      response.writeHead(this.status, { "Content-Type": "text/plain" });
      response.end("refused");
      return;
    }
    response.writeHead(200, { "Content-Type": "audio/mpeg", "Content-Length": SPEECH_CLIP.length });
    response.end(SPEECH_CLIP);
  }

  async stop() {
    for (const socket of this.sockets) socket.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

/** Starts the endpoint on `port` (any free one by default). With `stall`
 * it holds every request unanswered, and never keeps the process alive. */
export async function startFakeSpeechEndpoint({ port = 0, stall = false } = {}) {
  let endpoint = null;
  const server = createServer((incoming, response) => {
    endpoint.handle(incoming, response).catch(() => response.destroy());
  });
  server.on("connection", (socket) => {
    endpoint?.sockets.add(socket);
    socket.once("close", () => endpoint?.sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  endpoint = new FakeSpeechEndpoint(server, server.address().port);
  if (stall) {
    endpoint.stall = true;
    server.unref();
    server.on("connection", (socket) => socket.unref());
  }
  return endpoint;
}
