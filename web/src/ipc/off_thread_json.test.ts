import { afterEach, describe, expect, it, vi } from "vitest";

// A stand-in for the browser's Worker that answers as json_worker.ts does,
// one task later, and records what became of each instance.
class FakeWorker {
  static made: FakeWorker[] = [];
  terminated = false;
  private readonly listeners = new Map<string, ((event: MessageEvent) => void)[]>();
  constructor() {
    FakeWorker.made.push(this);
  }
  addEventListener(type: string, listener: (event: MessageEvent) => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  postMessage(request: { id: number; value: unknown }): void {
    setTimeout(() => {
      if (this.terminated) return;
      const reply = { id: request.id, ok: true, json: JSON.stringify(request.value) };
      for (const listener of this.listeners.get("message") ?? []) listener({ data: reply } as MessageEvent);
    }, 0);
  }
  terminate(): void {
    this.terminated = true;
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
  FakeWorker.made = [];
});

describe("jsonOffThread", () => {
  it("ends its worker once nothing waits on it, and starts a new one for the next call", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const { jsonOffThread } = await import("./off_thread_json");

    const both = await Promise.all([jsonOffThread({ a: 1 }, "text"), jsonOffThread(["b"], "text")]);
    expect(both).toEqual(['{"a":1}', '["b"]']);
    expect(FakeWorker.made).toHaveLength(1);
    expect(FakeWorker.made[0]?.terminated).toBe(true);

    expect(await jsonOffThread("c", "text")).toBe('"c"');
    expect(FakeWorker.made).toHaveLength(2);
    expect(FakeWorker.made[1]?.terminated).toBe(true);
  });
});
