// An OpenAI-compatible model endpoint on 127.0.0.1 for the browser suite and
// its benchmarks, scripted by the test that uses it. It records every request
// (method, path, query, headers, body) and answers each with the reply the
// test has set for its method and path, or with a default: a model list of
// plain ids, deterministic embeddings, and a short streamed answer.
//
// Replies (the `reply` helpers below): a JSON document with any status, a
// server-sent-event stream of chat pieces (with delays, a stall, reasoning
// only, a finish reason), raw text, or silence (the connection is accepted
// and never answered). Both shapes of model list are made by `modelList`:
// plain ids as a local server answers, and entries with modalities, prices,
// context sizes and reasoning flags as a hosted router answers.
//
// What it deliberately does not do: TLS, keep-alive between requests, or
// any check of what it is sent.
import { createHash } from "node:crypto";
import { createServer } from "node:http";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** One SSE data line. */
const dataLine = (payload) => `data: ${typeof payload === "string" ? payload : JSON.stringify(payload)}\n\n`;

/** A streamed chat payload carrying one piece of answer text. */
export const contentChunk = (text) => ({ choices: [{ index: 0, delta: { content: text }, finish_reason: null }] });

const reasoningChunk = (text) => ({ choices: [{ index: 0, delta: { reasoning_content: text }, finish_reason: null }] });
const finishChunk = (reason) => ({ choices: [{ index: 0, delta: {}, finish_reason: reason }] });

/** A vector of `dims` numbers that depends only on the text, so the same
 * text always embeds the same and different texts differ. */
export function deterministicEmbedding(text, dims = 8) {
  const digest = createHash("sha256").update(text).digest();
  return Array.from({ length: dims }, (_, i) => (digest[i % digest.length] - 128) / 128);
}

export const reply = {
  json: (status, body) => ({ kind: "json", status, body }),
  text: (status, body, contentType = "text/plain") => ({ kind: "text", status, body, contentType }),
  /** Accepts the request and never answers (until the endpoint stops). */
  silent: () => ({ kind: "silent" }),
  /**
   * A streamed chat answer. `pieces` are answer texts; options:
   * - delayMs: pause before each piece (default 0)
   * - reasoning: reasoning pieces sent before the answer
   * - finishReason: sent after the pieces (default "stop"; null for none)
   * - stallAfter: after this many answer pieces, stay silent forever
   * - forever: send the pieces over and over until the client goes
   * - done: end with "[DONE]" (default true)
   * - onSent: called with the time (performance.now()) the last piece left
   */
  chatStream: (pieces, options = {}) => ({ kind: "stream", pieces, ...options }),
};

export const modelList = {
  /** A local server's list: ids only. */
  plain: (ids) => ({ object: "list", data: ids.map((id) => ({ id, object: "model", owned_by: "library" })) }),
  /** A hosted router's list. Each entry: {id, modalities, prompt, completion,
   * context, reasons}; prices per token as text. */
  router: (entries) => ({
    data: entries.map((entry) => ({
      id: entry.id,
      name: entry.id,
      context_length: entry.context ?? null,
      architecture: { input_modalities: ["text"], output_modalities: entry.modalities ?? ["text"] },
      pricing: entry.prompt === undefined ? null : { prompt: entry.prompt, completion: entry.completion ?? null },
      ...(entry.reasons === undefined ? {} : { reasoning: { mandatory: false, default_enabled: entry.reasons } }),
    })),
  }),
};

function defaultReply(request) {
  if (request.method === "GET" && request.path.endsWith("/models")) {
    return reply.json(200, modelList.plain(["fake-chat", "fake-embed"]));
  }
  if (request.method === "POST" && request.path.endsWith("/embeddings")) {
    const input = JSON.parse(request.body || "{}").input ?? [];
    return reply.json(200, {
      object: "list",
      data: input.map((text, index) => ({ object: "embedding", index, embedding: deterministicEmbedding(text) })),
    });
  }
  if (request.method === "POST" && request.path.endsWith("/chat/completions")) {
    return reply.chatStream(["A short ", "answer."]);
  }
  return reply.json(404, { error: { message: `no route for ${request.method} ${request.path}` } });
}

const drained = (response) =>
  new Promise((resolve) => {
    response.once("drain", resolve);
    response.once("close", resolve);
  });

async function sendStream(response, script, isOpen) {
  response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
  const delayMs = script.delayMs ?? 0;
  for (const text of script.reasoning ?? []) {
    if (delayMs > 0) await sleep(delayMs);
    response.write(dataLine(reasoningChunk(text)));
  }
  let sent = 0;
  do {
    for (const text of script.pieces) {
      if (script.stallAfter !== undefined && sent === script.stallAfter) return;
      if (delayMs > 0) await sleep(delayMs);
      if (!isOpen()) return;
      // A client that reads slower than the pieces come holds the sender
      // back, as a real server's socket would.
      if (!response.write(dataLine(contentChunk(text)))) await drained(response);
      sent++;
    }
  } while (script.forever && isOpen());
  if (!isOpen()) return;
  script.onSent?.(performance.now());
  if (script.stallAfter !== undefined && sent === script.stallAfter) return;
  const finishReason = script.finishReason === undefined ? "stop" : script.finishReason;
  if (finishReason !== null) response.write(dataLine(finishChunk(finishReason)));
  if (script.done ?? true) response.write(dataLine("[DONE]"));
  response.end();
}

class FakeModelEndpoint {
  constructor(server, port) {
    this.server = server;
    this.port = port;
    /** "http://127.0.0.1:PORT" */
    this.url = `http://127.0.0.1:${port}`;
    /** The base address a settings form takes. */
    this.baseUrl = `${this.url}/v1`;
    this.requests = [];
    this.replies = new Map();
    this.sockets = new Set();
  }

  /** Answers `method` `path` (no query; "/v1/models") with `script` until
   * reset; a function is called with the recorded request and returns one. */
  on(method, path, script) {
    this.replies.set(`${method} ${path}`, script);
  }

  /** Forgets the scripted replies and the recorded requests. */
  reset() {
    this.replies.clear();
    this.requests = [];
  }

  /** The recorded requests for `path`, oldest first. */
  requestsTo(path) {
    return this.requests.filter((request) => request.path === path);
  }

  async handle(incoming, response) {
    const address = new URL(incoming.url, this.url);
    const chunks = [];
    for await (const chunk of incoming) chunks.push(chunk);
    const request = {
      method: incoming.method,
      path: address.pathname,
      query: address.search.slice(1),
      headers: incoming.headers,
      body: Buffer.concat(chunks).toString("utf8"),
    };
    this.requests.push(request);
    let script = this.replies.get(`${request.method} ${request.path}`) ?? defaultReply(request);
    if (typeof script === "function") script = script(request);
    const isOpen = () => !response.destroyed;
    switch (script.kind) {
      case "json":
        response.writeHead(script.status, { "Content-Type": "application/json" });
        response.end(JSON.stringify(script.body));
        return;
      case "text":
        response.writeHead(script.status, { "Content-Type": script.contentType });
        response.end(script.body);
        return;
      case "silent":
        return;
      case "stream":
        await sendStream(response, script, isOpen);
        return;
      default:
        throw new Error(`unknown reply kind ${script.kind}`);
    }
  }

  async stop() {
    for (const socket of this.sockets) socket.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

/** Starts the endpoint on a free port of 127.0.0.1. */
export async function startFakeModelEndpoint() {
  let endpoint = null;
  const server = createServer((incoming, response) => {
    endpoint.handle(incoming, response).catch((error) => {
      if (!response.headersSent) response.writeHead(500, { "Content-Type": "text/plain" });
      response.end(String(error?.message ?? error));
    });
  });
  server.on("connection", (socket) => {
    endpoint?.sockets.add(socket);
    socket.once("close", () => endpoint?.sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  endpoint = new FakeModelEndpoint(server, server.address().port);
  return endpoint;
}
