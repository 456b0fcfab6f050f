// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { flush, mount, type Mounted } from "../ui/testing/render";
import { IpcClient, installClient } from "../ipc";
import { FakeTransport, type SentCall } from "../ipc/testing/fake_transport";
import { askQuestion } from "./assistant_client";
import { useStreamingRequest, type StreamingRequest } from "./use_streaming_request";

let transport: FakeTransport;
let mounted: Mounted | null = null;
let runner: StreamingRequest;
let seq = 0;
let renders = 0;

function Probe() {
  renders++;
  runner = useStreamingRequest();
  return <output>{runner.state.status + ":" + runner.state.text + ":" + runner.state.message}</output>;
}
const shown = () => mounted!.container.querySelector("output")!.textContent;
const requestIdOf = (call: SentCall) => (call.args.question as { requestId: string }).requestId;
const delta = (requestId: string, text: string) => act(() => transport.emit(++seq, "llm-delta", { requestId, text }));
const ask = (question = "why?") => (requestId: string) => askQuestion({ requestId, threadId: "t", question });

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  seq = 0;
  mounted = mount(<Probe />);
});
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

describe("the streaming runner", () => {
  it("hears the first piece sent the moment the call goes out, then ends with the final text", async () => {
    transport.onSend = (call) => {
      if (call.cmd === "llm_ask") transport.emit(++seq, "llm-delta", { requestId: requestIdOf(call), text: "First" });
    };
    let result: Promise<unknown>;
    act(() => void (result = runner.run(ask(), (reply: { content: string }) => reply.content)));
    await flush();
    const call = transport.last("llm_ask");
    delta(requestIdOf(call), " piece");
    delta("someone-else", " not mine");
    await flush();
    expect(shown()).toBe("streaming:First piece:");
    call.answer({ seq, ok: true, value: { content: "Stored [1]" } });
    await flush();
    await expect(result!).resolves.toEqual({ content: "Stored [1]" });
    expect(shown()).toBe("done:Stored [1]:");
  });

  it("shows a burst of pieces in one render, not one per piece", async () => {
    act(() => void runner.run(ask()));
    await flush();
    const id = requestIdOf(transport.last("llm_ask"));
    const pieces = Array.from({ length: 200 }, (_, i) => "p" + i + " ");
    const before = renders;
    for (const piece of pieces) delta(id, piece);
    await flush();
    expect(shown()).toBe("streaming:" + pieces.join("") + ":");
    expect(renders - before).toBeLessThanOrEqual(2);
  });

  it("keeps the partial answer and the rejection text when the command fails", async () => {
    let result: Promise<unknown>;
    act(() => void (result = runner.run(ask())));
    await flush();
    const call = transport.last("llm_ask");
    delta(requestIdOf(call), "Half an ");
    call.answer({ seq, ok: false, error: "model error: the model stopped sending output" });
    await flush();
    await expect(result!).resolves.toBeNull();
    expect(shown()).toBe("error:Half an :model error: the model stopped sending output");
  });

  it("ignores a superseded request's pieces and reply, after a reset or a newer run", async () => {
    act(() => void runner.run(ask("old")));
    await flush();
    const old = transport.last("llm_ask");
    act(() => runner.reset());
    act(() => void runner.run(ask("new")));
    await flush();
    const current = transport.sent.filter((c) => c.cmd === "llm_ask")[1]!;
    delta(requestIdOf(old), "stale");
    delta(requestIdOf(current), "fresh");
    old.answer({ seq, ok: true, value: { content: "old reply" } });
    await flush();
    expect(shown()).toBe("streaming:fresh:");
    current.answer({ seq, ok: true, value: { content: "x" } });
    await flush();
    expect(shown()).toBe("done:fresh:");
  });

  it("stops with llm_cancel only while a request runs, and cancels it when its owner goes", async () => {
    act(() => runner.stop());
    await flush();
    expect(transport.sent.filter((c) => c.cmd === "llm_cancel")).toEqual([]);

    act(() => void runner.run(ask()));
    await flush();
    const id = requestIdOf(transport.last("llm_ask"));
    act(() => runner.stop());
    await flush();
    expect(transport.last("llm_cancel").args).toEqual({ requestId: id });
    // Stopping changes nothing by itself: the command's answer does.
    expect(shown()).toBe("streaming::");

    const cancels = transport.sent.filter((c) => c.cmd === "llm_cancel").length;
    mounted!.unmount();
    mounted = null;
    await flush();
    expect(transport.sent.filter((c) => c.cmd === "llm_cancel")).toHaveLength(cancels + 1);
    expect(transport.last("llm_cancel").args).toEqual({ requestId: id });
  });
});
