import { describe, expect, it, vi } from "vitest";
import { createReaderJump } from "./reader_jump";

describe("a reader's jump held by the workspace", () => {
  it("runs at once while a reader is registered", () => {
    const holder = createReaderJump<number>();
    const jump = vi.fn();
    holder.register(jump);
    holder.run(6);
    expect(jump).toHaveBeenCalledWith(6);
  });

  it("keeps the latest jump asked for between readers and gives it to the next one, once", () => {
    const holder = createReaderJump<number>();
    const old = vi.fn();
    holder.register(old);
    holder.register(null);
    holder.run(3);
    holder.run(6);
    const next = vi.fn();
    holder.register(next);
    holder.register(null);
    holder.register(next);
    expect(old).not.toHaveBeenCalled();
    expect(next.mock.calls).toEqual([[6]]);
  });
});
