import { beforeEach, describe, expect, it } from "vitest";
import { IpcClient } from "./client";
import { commands } from "./commands";
import { startRequest } from "./requests";
import { installClient } from "./runtime";
import { FakeTransport, settle } from "./testing/fake_transport";

let transport: FakeTransport;

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
});

function ask(requestId: string) {
  return commands.llm_ask({ question: { requestId, threadId: "t1", question: "why?" } });
}

describe("model requests", () => {
  it("passes on only its own request's events, from the moment the call is sent", async () => {
    const texts: string[] = [];
    // The backend streams the moment it receives the call: the listener must
    // already be there.
    transport.onSend = (call) => {
      if (call.cmd !== "llm_ask") return;
      const id = (call.args.question as { requestId: string }).requestId;
      transport.emit(1, "llm-delta", { requestId: id, text: "Because" });
      transport.emit(2, "llm-delta", { requestId: "someone-else", text: "not mine" });
      transport.emit(3, "llm-delta", { requestId: id, text: " of that." });
    };
    const running = startRequest("llm-delta", (d) => texts.push(d.text), ask);
    await settle();
    const call = transport.last("llm_ask");
    expect(call.args).toEqual({ question: { requestId: running.requestId, threadId: "t1", question: "why?" } });
    expect(running.requestId).toMatch(/^[0-9a-f-]{36}$/);
    call.answer({ seq: 3, ok: true, value: { id: "m1" } });
    await expect(running.result).resolves.toEqual({ id: "m1" });
    expect(texts).toEqual(["Because", " of that."]);
    // After the call settled, nothing more reaches the handler.
    transport.emit(4, "llm-delta", { requestId: running.requestId, text: " late" });
    expect(texts).toEqual(["Because", " of that."]);
  });

  it("stops listening when the call fails", async () => {
    const seen: number[] = [];
    const running = startRequest(
      "llm-embed-progress",
      (p) => seen.push(p.coverage.embedded),
      (requestId) => commands.embed_documents({ requestId, documentIds: ["d1"] }),
    );
    await settle();
    transport.emit(1, "llm-embed-progress", { requestId: running.requestId, coverage: { chunks: 4, embedded: 2 } });
    transport.last("embed_documents").answer({ seq: 1, ok: false, error: "model error: no embedding model" });
    await expect(running.result).rejects.toBe("model error: no embedding model");
    transport.emit(2, "llm-embed-progress", { requestId: running.requestId, coverage: { chunks: 4, embedded: 4 } });
    expect(seen).toEqual([2]);
  });

  it("cancel asks the backend to stop and ignores the request's later events", async () => {
    const texts: string[] = [];
    const running = startRequest("llm-delta", (d) => texts.push(d.text), ask);
    await settle();
    running.cancel();
    await settle();
    expect(transport.last("llm_cancel").args).toEqual({ requestId: running.requestId });
    transport.emit(1, "llm-delta", { requestId: running.requestId, text: "after cancel" });
    expect(texts).toEqual([]);
  });
});
