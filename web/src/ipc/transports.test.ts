import { describe, expect, it } from "vitest";
import { envelopeFromResponse, readServeToken, ServeTransport } from "./serve_transport";
import type { Envelope } from "./transport";
import { parseEnvelope, WindowTransport } from "./window_transport";
import { STORAGE_KEYS } from "../lib/storage_keys";

describe("window bridge replies", () => {
  it.each<[string, unknown, Envelope]>([
    ["a value", '{"seq":4,"ok":true,"value":{"a":1}}', { seq: 4, ok: true, value: { a: 1 } }],
    ["null", '{"seq":0,"ok":true,"value":null}', { seq: 0, ok: true, value: null }],
    ["bytes", '{"seq":1,"ok":true,"bytes":"AAH/"}', { seq: 1, ok: true, bytes: new Uint8Array([0, 1, 255]) }],
    ["a rejection", '{"seq":2,"ok":false,"error":"not found: card x"}', { seq: 2, ok: false, error: "not found: card x" }],
    ["an object instead of text", { seq: 3, ok: true, value: 5 }, { seq: 3, ok: true, value: 5 }],
  ])("%s", (_name, reply, envelope) => {
    expect(parseEnvelope(reply)).toEqual(envelope);
  });

  it.each(["not json", "42", '{"seq":1}'])("refuses %s as a malformed reply", (reply) => {
    expect(() => parseEnvelope(reply)).toThrow();
  });
});

describe("serve replies", () => {
  const reply = (status: number, body: BodyInit, type: string, seq = "6") =>
    new Response(body, { status, headers: { "Content-Type": type, "X-Stackmere-Event-Seq": seq } });

  it.each<[string, Response, Envelope]>([
    ["a JSON value", reply(200, '"ok (schema v22)"', "application/json"), { seq: 6, ok: true, value: "ok (schema v22)" }],
    ["JSON null", reply(200, "null", "application/json"), { seq: 6, ok: true, value: null }],
    ["bytes", reply(200, new Uint8Array([9, 8]), "application/octet-stream"), { seq: 6, ok: true, bytes: new Uint8Array([9, 8]) }],
    ["a rejection", reply(400, '"Command nope not found"', "application/json"), { seq: 6, ok: false, error: "Command nope not found" }],
    ["a missing sequence header", new Response("1", { status: 200 }), { seq: 0, ok: true, value: 1 }],
  ])("%s", async (_name, response, envelope) => {
    expect(await envelopeFromResponse(response)).toEqual(envelope);
  });

  it("treats any other status as a carriage failure", async () => {
    await expect(envelopeFromResponse(reply(403, "forbidden", "text/plain"))).rejects.toThrow("HTTP 403");
  });

  it("keeps the token from the address and falls back to the kept one", () => {
    const kept = new Map<string, string>();
    const store = { getItem: (k: string) => kept.get(k) ?? null, setItem: (k: string, v: string) => void kept.set(k, v) };
    expect(readServeToken("", store)).toBeNull();
    expect(readServeToken("?token=abc", store)).toBe("abc");
    expect(kept.get(STORAGE_KEYS.serveToken)).toBe("abc");
    expect(readServeToken("?view=map", store)).toBe("abc");
  });
});

describe("what the transports carry", () => {
  // A book's page texts are written to JSON apart from other arguments; the
  // backend must read the same text either way.
  const calls: Array<[string, Record<string, unknown>]> = [
    ["is_document_indexed", { documentId: "d1" }],
    [
      "index_document_content",
      { documentId: "d1", pages: [{ page: 1, text: "“Quoted” \\ back\nslash", heading: null, chapterStart: true }] },
    ],
  ];

  it.each(calls)("%s through the window bridge", async (cmd, args) => {
    const posted: string[] = [];
    const bridge = { postMessage: (message: string) => (posted.push(message), Promise.resolve('{"seq":1,"ok":true,"value":null}')) };
    await new WindowTransport(bridge, {}).send(cmd, args);
    expect(JSON.parse(posted[0]!)).toEqual({ cmd, args });
  });

  it.each(calls)("%s over HTTP", async (cmd, args) => {
    const bodies: Array<BodyInit | null | undefined> = [];
    const fetch = (_input: RequestInfo | URL, init?: RequestInit) => {
      bodies.push(init?.body);
      return Promise.resolve(new Response("null", { status: 200, headers: { "X-Stackmere-Event-Seq": "1" } }));
    };
    await new ServeTransport({ token: "t", fetch, openEvents: () => ({}) as EventSource }).send(cmd, args);
    expect(JSON.parse(await new Response(bodies[0]).text())).toEqual(args);
  });
});

describe("the window bridge's answers", () => {
  // The shell answers through the reply's rejection; a rejection that holds
  // no envelope (no handler, a failure of WebKit's own) is still a failure.
  const cases: Array<[string, () => Promise<unknown>, string | RegExp]> = [
    ["a value", () => Promise.reject(new Error('{"seq":4,"ok":true,"value":[1]}')), "value"],
    ["a rejection text", () => Promise.reject(new Error('{"seq":4,"ok":false,"error":"not found: document d"}')), "error"],
    ["a plain reply", () => Promise.resolve('{"seq":4,"ok":true,"value":null}'), "value"],
    ["no envelope", () => Promise.reject(new Error("handler not found")), /handler not found/],
  ];
  it.each(cases)("%s", async (_what, answer, expected) => {
    const sent = new WindowTransport({ postMessage: answer }, {}).send("get_document", { id: "d" });
    if (typeof expected === "string") expect(Object.keys(await sent)).toContain(expected);
    else await expect(sent).rejects.toThrow(expected);
  });
});
