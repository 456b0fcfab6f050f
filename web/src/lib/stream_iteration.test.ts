import { describe, expect, it } from "vitest";
import { polyfillStreamIteration } from "./stream_iteration";

/** A stream class without async iteration, over a fixed list of chunks. */
function bareStreamClass(chunks: unknown[], failAt = -1) {
  const log: string[] = [];
  class BareStream {
    getReader() {
      let index = 0;
      return {
        read: async () => {
          if (index === failAt) throw new Error("read failed");
          return index < chunks.length ? { done: false, value: chunks[index++] } : { done: true, value: undefined };
        },
        cancel: async () => {
          log.push("cancel");
        },
        releaseLock: () => {
          log.push("release");
        },
      } as unknown as ReadableStreamDefaultReader<unknown>;
    }
    cancel() {
      return Promise.resolve();
    }
  }
  return { BareStream, log };
}

describe("polyfillStreamIteration", () => {
  it("leaves a class that iterates alone", () => {
    expect(polyfillStreamIteration(ReadableStream)).toBe(false);
  });

  it("iterates every chunk and releases the reader at the end", async () => {
    const { BareStream, log } = bareStreamClass(["a", "b"]);
    expect(polyfillStreamIteration(BareStream)).toBe(true);
    const seen: unknown[] = [];
    for await (const chunk of new BareStream() as unknown as AsyncIterable<unknown>) seen.push(chunk);
    expect(seen).toEqual(["a", "b"]);
    expect(log).toEqual(["release"]);
    const proto = BareStream.prototype as unknown as Record<PropertyKey, unknown>;
    expect(proto.values).toBe(proto[Symbol.asyncIterator]);
  });

  it.each([
    [undefined, ["cancel", "release"]],
    [{ preventCancel: true }, ["release"]],
  ])("leaving early with %j", async (options, expected) => {
    const { BareStream, log } = bareStreamClass(["a", "b", "c"]);
    polyfillStreamIteration(BareStream);
    const iterator = (new BareStream() as unknown as { values(o?: unknown): AsyncIterator<unknown> }).values(options);
    await iterator.next();
    await iterator.return?.();
    expect(log).toEqual(expected);
  });

  it("a failing read releases the reader and throws", async () => {
    const { BareStream, log } = bareStreamClass(["a"], 0);
    polyfillStreamIteration(BareStream);
    const iterator = (new BareStream() as unknown as AsyncIterable<unknown>)[Symbol.asyncIterator]();
    await expect(iterator.next()).rejects.toThrow("read failed");
    expect(log).toEqual(["release"]);
  });
});
