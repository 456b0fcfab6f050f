import { describe, expect, it, vi } from "vitest";
import type { Document } from "../ipc";
import { bulkNotice, runBulkIndex, unindexed, type BulkProgress } from "./bulk_index";

const doc = (id: string, indexed: number | null = null) => ({ id, title: `Book ${id}`, contentIndexedAt: indexed }) as Document;

describe("bulk indexing", () => {
  it("indexes only unindexed documents, in order, counting a failure and going on", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: string[] = [];
    const progress: BulkProgress[] = [];
    const todo = unindexed([doc("a"), doc("b", 5), doc("c"), doc("d")]);
    const outcome = await runBulkIndex(
      todo,
      async (d) => {
        seen.push(d.id);
        if (d.id === "c") throw new Error("broken");
      },
      new AbortController().signal,
      (p) => progress.push(p),
    );
    expect(seen).toEqual(["a", "c", "d"]);
    expect(outcome).toEqual({ failed: 1, aborted: false });
    expect(progress.map((p) => `${p.complete}/${p.total}:${p.current?.id ?? "-"}`)).toEqual(["0/3:a", "1/3:-", "1/3:c", "2/3:-", "2/3:d", "3/3:-"]);
    expect(error).toHaveBeenCalledWith("Could not index Book c", expect.any(Error));
    error.mockRestore();
  });

  it("an abort stops before the next document, and a failure caused by it is not counted", async () => {
    const controller = new AbortController();
    const seen: string[] = [];
    const outcome = await runBulkIndex(
      [doc("a"), doc("b"), doc("c")],
      async (d, signal) => {
        seen.push(d.id);
        if (d.id === "b") {
          controller.abort();
          if (signal.aborted) throw new Error("aborted");
        }
      },
      controller.signal,
      () => {},
    );
    expect(seen).toEqual(["a", "b"]);
    expect(outcome).toEqual({ failed: 0, aborted: true });
  });

  it.each<[number, string, boolean]>([
    [0, "All sources are searchable", false],
    [1, "Indexed with 1 source failure", true],
    [3, "Indexed with 3 source failures", true],
  ])("%d failures: %s", (failed, text, warning) => {
    expect(bulkNotice(failed)).toEqual({ text, warning });
  });
});
