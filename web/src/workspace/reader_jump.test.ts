import { describe, expect, it, vi } from "vitest";
import { createReaderJump } from "./reader_jump";

describe("a reader's jump held by the workspace", () => {
  it("runs at once while a reader is registered", () => {
    const holder = createReaderJump<number>();
    const jump = vi.fn();
    holder.register("a", jump);
    holder.run("a", 6);
    holder.run(null, 7);
    expect(jump.mock.calls).toEqual([[6], [7]]);
  });

  it("keeps the latest jump asked for between readers and gives it to the next one, once", () => {
    const holder = createReaderJump<number>();
    const old = vi.fn();
    holder.register("a", old);
    holder.register("a", null);
    holder.run(null, 3);
    holder.run(null, 6);
    const next = vi.fn();
    holder.register("b", next);
    holder.register("b", null);
    holder.register("b", next);
    expect(old).not.toHaveBeenCalled();
    expect(next.mock.calls).toEqual([[6]]);
  });

  it("gives a jump into another document to that document's reader, not to the one about to close", () => {
    const holder = createReaderJump<number>();
    const closing = vi.fn();
    holder.register("a", closing);
    holder.run("b", 3);
    // The closing reader renders once more and unmounts only after the
    // reader of the other document registered.
    holder.register("a", null);
    holder.register("a", closing);
    const opened = vi.fn();
    holder.register("b", opened);
    holder.register("a", null);
    holder.run("b", 5);
    expect(closing).not.toHaveBeenCalled();
    expect(opened.mock.calls).toEqual([[3], [5]]);
  });

  it("drops a waiting jump when the user opens a third document instead", () => {
    const holder = createReaderJump<number>();
    holder.register("a", vi.fn());
    holder.run("b", 3);
    holder.register("a", null);
    holder.register("c", vi.fn());
    const late = vi.fn();
    holder.register("b", late);
    expect(late).not.toHaveBeenCalled();
  });
});
