import { describe, expect, it, vi } from "vitest";
import { IpcClient } from "./client";
import { FakeTransport, settle } from "./testing/fake_transport";

// Each case: the baseline, then a script of steps; `log` records what the
// page saw, in the order it saw it.
type Step =
  | { call: string }
  | { answer: string; seq: number; error?: string }
  | { event: number; name?: string }
  | { baseline: number };

interface Case {
  name: string;
  baseline?: number;
  steps: Step[];
  log: string[];
}

const cases: Case[] = [
  {
    name: "a reply that overtakes its events waits for them",
    steps: [{ call: "a" }, { answer: "a", seq: 3 }, { event: 1 }, { event: 2 }, { event: 3 }],
    log: ["event 1", "event 2", "event 3", "reply a"],
  },
  {
    name: "a rejection waits for its events too",
    steps: [{ call: "a" }, { answer: "a", seq: 2, error: "model error: x" }, { event: 1 }, { event: 2 }],
    log: ["event 1", "event 2", "rejected a: model error: x"],
  },
  {
    name: "a reply whose events were already delivered is not held",
    steps: [{ call: "a" }, { event: 1 }, { event: 2 }, { answer: "a", seq: 2 }],
    log: ["event 1", "event 2", "reply a"],
  },
  {
    name: "events at or below the baseline are not owed",
    baseline: 7,
    steps: [{ call: "a" }, { answer: "a", seq: 7 }],
    log: ["reply a"],
  },
  {
    name: "two replies out of order are each released by their own event",
    steps: [
      { call: "a" },
      { call: "b" },
      { answer: "a", seq: 4 },
      { answer: "b", seq: 2 },
      { event: 1 },
      { event: 2 },
      { event: 3 },
      { event: 4 },
    ],
    log: ["event 1", "event 2", "reply b", "event 3", "event 4", "reply a"],
  },
  {
    name: "an event not listened to still counts as seen",
    steps: [{ call: "a" }, { answer: "a", seq: 2 }, { event: 1, name: "drag-over" }, { event: 2 }],
    log: ["event 2", "reply a"],
  },
  {
    name: "a repeated event is delivered once",
    steps: [{ call: "a" }, { event: 1 }, { event: 1 }, { answer: "a", seq: 1 }],
    log: ["event 1", "reply a"],
  },
  {
    name: "a reconnect that lost events releases the replies waiting for them",
    steps: [{ call: "a" }, { answer: "a", seq: 5 }, { event: 1 }, { baseline: 9 }],
    log: ["event 1", "reply a"],
  },
];

describe("reply ordering", () => {
  it.each(cases)("$name", async ({ baseline, steps, log }) => {
    const transport = new FakeTransport(baseline ?? 0);
    const client = new IpcClient(transport);
    const seen: string[] = [];
    client.listen("llm-delta", (e) => seen.push(`event ${e.id}`));
    for (const step of steps) {
      if ("call" in step) {
        const name = step.call;
        client.invoke(name).then(
          () => seen.push(`reply ${name}`),
          (text: unknown) => seen.push(`rejected ${name}: ${String(text)}`),
        );
      } else if ("answer" in step) {
        const call = transport.last(step.answer);
        call.answer(
          step.error === undefined ? { seq: step.seq, ok: true, value: null } : { seq: step.seq, ok: false, error: step.error },
        );
      } else if ("event" in step) {
        transport.emit(step.event, step.name ?? "llm-delta", { n: step.event });
      } else {
        transport.raiseBaseline(step.baseline);
      }
      await settle();
    }
    expect(seen).toEqual(log);
  });

  it("delivers events that arrive before the baseline, in order, once connected", async () => {
    const transport = new FakeTransport(0);
    const client = new IpcClient(transport);
    const seen: number[] = [];
    client.listen("drag-enter", (e) => seen.push(e.id));
    // Events during connection are buffered until the baseline is known.
    const connecting = client.start();
    transport.emit(1, "drag-enter");
    transport.emit(2, "drag-enter");
    expect(seen).toEqual([]);
    await connecting;
    expect(seen).toEqual([1, 2]);
  });
});

describe("invoke", () => {
  it("answers values and bytes and rejects with the backend's text itself", async () => {
    const transport = new FakeTransport();
    const client = new IpcClient(transport);
    const value = client.invoke("health_check");
    const bytes = client.invoke("synthesize_speech", { text: "hi", language: "en" });
    const rejected = client.invoke("list_cards");
    await settle();
    transport.last("health_check").answer({ seq: 0, ok: true, value: "ok (schema v22)" });
    transport.last("synthesize_speech").answer({ seq: 0, ok: true, bytes: new Uint8Array([1, 2]) });
    transport.last("list_cards").answer({ seq: 0, ok: false, error: "not found: card x" });
    await expect(value).resolves.toBe("ok (schema v22)");
    await expect(bytes).resolves.toEqual(new Uint8Array([1, 2]));
    await expect(rejected).rejects.toBe("not found: card x");
    expect(transport.last("synthesize_speech").args).toEqual({ text: "hi", language: "en" });
  });

  it("stops delivering to a listener once it unsubscribes, and survives a throwing listener", async () => {
    const transport = new FakeTransport();
    const client = new IpcClient(transport);
    await client.start();
    const report = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: number[] = [];
    client.listen("llm-delta", () => {
      throw new Error("listener fault");
    });
    const stop = client.listen("llm-delta", (e) => seen.push(e.id));
    transport.emit(1, "llm-delta");
    stop();
    transport.emit(2, "llm-delta");
    expect(seen).toEqual([1]);
    expect(report).toHaveBeenCalledTimes(2);
    report.mockRestore();
  });
});
