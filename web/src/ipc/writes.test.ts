import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { IpcClient } from "./client";
import { queries } from "./queries";
import { queryKeys, type Key } from "./query_keys";
import type { Card } from "./records";
import { installClient } from "./runtime";
import { FakeTransport, settle } from "./testing/fake_transport";
import { makeCard } from "./testing/make_card";
import { batchWrites, moveCard, writeCommand, type WriteCommand, type WriteScope } from "./writes";
import type { ArgsOf } from "./commands";

let transport: FakeTransport;
let client: QueryClient;

// Every cached read a write could touch, for two notebooks.
const CACHED: Key[] = [
  ["notebooks"],
  ["notebook-documents", "n1"],
  ["notebook-documents", "n2"],
  ["documents"],
  ["documents", "d1", "chapters"],
  ["cards", "n1"],
  ["cards", "n2"],
  ["card-links", "n1"],
  ["tags", "n1"],
  ["canvas-views", "n1"],
  ["review-due", "all", "any"],
  ["review-due", "n1", "any"],
  ["review-stats"],
  ["review-tag-decks"],
  ["review-state", "c1"],
  ["llm", "settings"],
  ["llm", "models"],
  ["llm", "coverage", ["d1", "d2"]],
  ["llm", "sources", ["d1"]],
  ["llm", "threads", "n1"],
  ["llm", "threads", "n2"],
  ["llm", "messages", "t1"],
  ["data-paths"],
  ["activity", "range", 1, 30],
  ["activity", "day", 30],
];

function invalidatedKeys(): string[] {
  return CACHED.filter((key) => client.getQueryState(key)?.isInvalidated).map((key) => JSON.stringify(key));
}

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  for (const key of CACHED) client.setQueryData(key, ["cached"]);
});

async function runWrite<K extends WriteCommand>(name: K, args: ArgsOf<K>, scope: WriteScope, answer: unknown, fails = false) {
  const done = writeCommand(client, name, args, scope).then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
  await settle();
  transport.last(name).answer(fails ? { seq: 0, ok: false, error: "database error: locked" } : { seq: 0, ok: true, value: answer });
  return done;
}

const DUE_COUNTS: Key[] = [["review-due", "all", "any"], ["review-due", "n1", "any"], ["review-stats"], ["review-tag-decks"]];
const DOCUMENT_LISTS: Key[] = [["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"], ["notebook-documents", "n2"]];

interface Row {
  name: WriteCommand;
  args: Record<string, unknown>;
  scope?: WriteScope;
  invalidates: Key[];
}

const rows: Row[] = [
  { name: "create_notebook", args: { title: "A" }, invalidates: [["notebooks"]] },
  { name: "rename_notebook", args: { id: "n1", title: "B" }, invalidates: [["notebooks"]] },
  {
    name: "delete_notebook",
    args: { id: "n1" },
    invalidates: [["notebooks"], ["documents"], ["documents", "d1", "chapters"], ...DUE_COUNTS],
  },
  { name: "attach_document_to_notebook", args: { notebookId: "n1", documentId: "d1" }, invalidates: [["notebook-documents", "n1"]] },
  { name: "detach_document_from_notebook", args: { notebookId: "n2", documentId: "d1" }, invalidates: [["notebook-documents", "n2"]] },
  {
    name: "remove_document",
    args: { id: "d1" },
    invalidates: [["notebooks"], ["notebook-documents", "n1"], ["notebook-documents", "n2"], ["documents"], ["documents", "d1", "chapters"]],
  },
  {
    name: "reset_reading_progress",
    args: { id: "d1" },
    invalidates: [["notebook-documents", "n1"], ["notebook-documents", "n2"], ["documents"], ["documents", "d1", "chapters"]],
  },
  // Answered without the card: which document's count changed is not known.
  {
    name: "create_excerpt",
    args: { notebookId: "n1", color: "yellow" },
    invalidates: [["notebooks"], ["cards", "n1"], ["review-due", "all", "any"], ["review-due", "n1", "any"], ["review-stats"], ...DOCUMENT_LISTS],
  },
  { name: "create_card_group", args: { notebookId: "n1", title: "G", x: 0, y: 0, members: [] }, invalidates: [["notebooks"], ["cards", "n1"]] },
  { name: "set_card_group_active", args: { id: "c1", active: true, members: [] }, scope: { notebookId: "n1" }, invalidates: [["notebooks"], ["cards", "n1"]] },
  { name: "set_card_placements", args: { notebookId: "n2", members: [] }, invalidates: [["notebooks"], ["cards", "n2"]] },
  // The card is not in the cached list: its document is not known.
  {
    name: "delete_card",
    args: { id: "c1" },
    scope: { notebookId: "n1" },
    invalidates: [["notebooks"], ["cards", "n1"], ...DUE_COUNTS, ["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"]],
  },
  {
    name: "restore_card",
    args: { id: "c1", childIds: [] },
    scope: { notebookId: "n1" },
    invalidates: [["notebooks"], ["cards", "n1"], ...DUE_COUNTS, ["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"]],
  },
  { name: "update_card", args: { id: "c1" }, scope: { notebookId: "n1" }, invalidates: [["cards", "n1"]] },
  // Without the notebook, every notebook's cards are read again.
  { name: "update_card", args: { id: "c1" }, invalidates: [["cards", "n1"], ["cards", "n2"]] },
  { name: "tidy_notebook_map", args: { notebookId: "n1" }, invalidates: [["cards", "n1"]] },
  { name: "set_card_collapsed", args: { id: "c1", collapsed: true }, scope: { notebookId: "n1" }, invalidates: [["cards", "n1"]] },
  { name: "add_card_link", args: { fromCardId: "c1", toCardId: "c2" }, scope: { notebookId: "n1" }, invalidates: [["card-links", "n1"]] },
  { name: "remove_card_link", args: { fromCardId: "c1", toCardId: "c2" }, scope: { notebookId: "n1" }, invalidates: [["card-links", "n1"]] },
  {
    name: "tag_card",
    args: { cardId: "c1", name: "x" },
    scope: { notebookId: "n1" },
    invalidates: [["tags", "n1"], ["review-due", "all", "any"], ["review-due", "n1", "any"], ["review-tag-decks"]],
  },
  {
    name: "untag_card",
    args: { cardId: "c1", tagId: "t" },
    scope: { notebookId: "n1" },
    invalidates: [["tags", "n1"], ["review-due", "all", "any"], ["review-due", "n1", "any"], ["review-tag-decks"]],
  },
  { name: "create_canvas_view", args: { notebookId: "n1", input: {} }, invalidates: [["canvas-views", "n1"]] },
  { name: "update_canvas_view", args: { id: "v", notebookId: "n1", input: {} }, invalidates: [["canvas-views", "n1"]] },
  { name: "delete_canvas_view", args: { id: "v", notebookId: "n1" }, invalidates: [["canvas-views", "n1"]] },
  { name: "apply_review", args: { cardId: "c1", outcome: {} }, invalidates: [["notebooks"], ["review-stats"], ["review-tag-decks"]] },
  {
    name: "revert_review",
    args: { cardId: "c1", previous: {}, logId: "l" },
    invalidates: [["notebooks"], ["review-stats"], ["review-tag-decks"]],
  },
  {
    name: "set_review_suspended",
    args: { cardId: "c1", suspended: true },
    invalidates: [["notebooks"], ["review-due", "all", "any"], ["review-due", "n1", "any"], ["review-stats"], ["review-tag-decks"]],
  },
  {
    name: "save_llm_settings",
    args: { patch: {} },
    invalidates: [["llm", "models"], ["llm", "coverage", ["d1", "d2"]], ["llm", "sources", ["d1"]]],
  },
  {
    name: "mark_document_opened",
    args: { id: "d1", notebookId: "n1" },
    invalidates: [["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"]],
  },
  { name: "update_reading_position", args: { id: "d1", notebookId: "n1", anchor: "{}" }, invalidates: [] },
  {
    name: "record_reading_session",
    args: { documentId: "d1", startedAt: 0, endedAt: 1, activeMs: 1, listenedMs: 0, pagesRead: 0 },
    invalidates: [["activity", "range", 1, 30], ["activity", "day", 30]],
  },
  { name: "set_document_chapters", args: { documentId: "d1", chapters: [], unitCount: 3 }, invalidates: [["documents", "d1", "chapters"]] },
  {
    name: "index_document_content",
    args: { documentId: "d1", pages: [] },
    invalidates: [["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"], ["notebook-documents", "n2"]],
  },
  {
    name: "update_document_meta",
    args: { id: "d1" },
    invalidates: [["notebooks"], ["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"], ["notebook-documents", "n2"]],
  },
  {
    name: "save_document_cover",
    args: { id: "d1", png: new Uint8Array([1]) },
    invalidates: [["documents"], ["documents", "d1", "chapters"], ["notebook-documents", "n1"], ["notebook-documents", "n2"]],
  },
  { name: "embed_documents", args: { requestId: "r", documentIds: ["d1"] }, invalidates: [["llm", "coverage", ["d1", "d2"]], ["llm", "sources", ["d1"]]] },
  {
    name: "clear_source_index",
    args: { documentId: "d1" },
    invalidates: [
      ["llm", "coverage", ["d1", "d2"]],
      ["llm", "sources", ["d1"]],
      ["documents"],
      ["documents", "d1", "chapters"],
      ["notebook-documents", "n1"],
      ["notebook-documents", "n2"],
    ],
  },
  { name: "create_chat_thread", args: { notebookId: "n1", documentId: "d1" }, invalidates: [["llm", "threads", "n1"]] },
  { name: "delete_chat_thread", args: { threadId: "t1" }, scope: { notebookId: "n2" }, invalidates: [["llm", "threads", "n2"]] },
  { name: "delete_chat_thread", args: { threadId: "t1" }, invalidates: [["llm", "threads", "n1"], ["llm", "threads", "n2"]] },
];

describe("invalidation after writes", () => {
  it.each(rows)("$name", async ({ name, args, scope, invalidates }) => {
    const outcome = await runWrite(name, args as never, scope ?? {}, null);
    expect(outcome).toEqual({ value: null });
    expect(invalidatedKeys().sort()).toEqual(invalidates.map((k) => JSON.stringify(k)).sort());
  });

  it("a failed write leaves the cache alone, except the runs whose keys are read again either way", async () => {
    expect(await runWrite("delete_card", { id: "c1" }, { notebookId: "n1" }, null, true)).toEqual({ error: "database error: locked" });
    expect(invalidatedKeys()).toEqual([]);
    await runWrite("embed_documents", { requestId: "r", documentIds: ["d1"] }, {}, null, true);
    expect(invalidatedKeys()).toEqual(['["llm","coverage",["d1","d2"]]', '["llm","sources",["d1"]]']);
  });

  it("answers that replace a cached value", async () => {
    const state = { cardId: "c1", suspended: true };
    await runWrite("set_review_suspended", { cardId: "c1", suspended: true }, {}, state);
    expect(client.getQueryData(["review-state", "c1"])).toEqual(state);
    const view = { enabled: true, preset: "local" };
    await runWrite("save_llm_settings", { patch: {} as never }, {}, view);
    expect(client.getQueryData(["llm", "settings"])).toEqual(view);
  });
});

describe("a batch of writes", () => {
  const deleteKeys = [
    '["cards","n1"]',
    '["documents","d1","chapters"]',
    '["documents"]',
    '["notebook-documents","n1"]',
    '["notebooks"]',
    '["review-due","all","any"]',
    '["review-due","n1","any"]',
    '["review-stats"]',
    '["review-tag-decks"]',
  ];

  it.each([
    ["every write succeeds", [false, false, false]],
    ["the last write fails", [false, false, true]],
  ])("marks what its writes made stale only after the last one: %s", async (_name, failures) => {
    const seenInside: string[][] = [];
    const outcome = batchWrites(client, async () => {
      for (const [i, fails] of failures.entries()) {
        await runWrite("delete_card", { id: "c" + i }, { notebookId: "n1" }, null, fails);
        seenInside.push(invalidatedKeys());
      }
    }).then(
      () => "done",
      () => "failed",
    );
    await settle();
    expect(await outcome).toBe("done");
    expect(seenInside).toEqual([[], [], []]);
    expect(invalidatedKeys().sort()).toEqual(deleteKeys);
  });

  it("a run that throws still refreshes what its writes changed, and a batch inside joins the outer one", async () => {
    const outcome = batchWrites(client, async () => {
      await batchWrites(client, () => runWrite("delete_card", { id: "c1" }, { notebookId: "n1" }, null));
      expect(invalidatedKeys()).toEqual([]);
      throw new Error("stopped");
    });
    await expect(outcome).rejects.toThrow("stopped");
    expect(invalidatedKeys().sort()).toEqual(deleteKeys);
  });
});

describe("cache keys", () => {
  it("shares one coverage and sources entry for the same documents in any order", () => {
    expect(queryKeys.llmCoverage(["b", "a", "c"])).toEqual(queryKeys.llmCoverage(["c", "b", "a"]));
    expect(queryKeys.llmSources(["b", "a"])).toEqual(["llm", "sources", ["a", "b"]]);
    const ids = ["b", "a"];
    queryKeys.llmCoverage(ids);
    expect(ids).toEqual(["b", "a"]); // the caller's list is not sorted in place
  });

  it.each<[string, Key, Key]>([
    ["due list, no filters", queryKeys.reviewDue(null, null), ["review-due", "all", "any"]],
    ["due list by tag", queryKeys.reviewDue(null, "t1"), ["review-due", "all", "t1"]],
    ["chapters", queryKeys.documentChapters("d1"), ["documents", "d1", "chapters"]],
    ["activity range", queryKeys.activityRange(10, 16), ["activity", "range", 10, 16]],
    ["palette search", queryKeys.cardSearch("ab"), ["card-search", "ab"]],
  ])("%s", (_name, key, expected) => {
    expect(key).toEqual(expected);
  });

  it("reads with their freshness overrides", () => {
    expect(queries.llmSettings().staleTime).toBe(Infinity);
    expect(queries.dataPaths().staleTime).toBe(Infinity);
    for (const q of [queries.reviewDue(null, null), queries.reviewStats(), queries.reviewTagDecks(), queries.llmCoverage(["d"]), queries.llmSources(["d"])]) {
      expect(q.refetchOnMount).toBe("always");
    }
    expect(queries.llmCoverage([]).enabled).toBe(false);
    expect(queries.documentChapters(null).enabled).toBe(false);
    expect(queries.activityDay(0, null).enabled).toBe(false);
    expect(queries.llmThreads(undefined).enabled).toBe(false);
  });
});

describe("optimistic card moves", () => {
  const card = makeCard;
  const original = [card("c1"), card("c2", { sortOrder: 1 })];
  const cached = () => client.getQueryData<Card[]>(["cards", "n1"]);

  beforeEach(() => {
    client.setQueryData(["cards", "n1"], original);
  });

  it.each([
    {
      move: { kind: "reparent", notebookId: "n1", id: "c2", parentCardId: "c1", sortOrder: 0.5, x: 10, y: 20 } as const,
      cmd: "reparent_card",
      args: { id: "c2", parentCardId: "c1", sortOrder: 0.5, x: 10, y: 20 },
      moved: { parentCardId: "c1", sortOrder: 0.5, posX: 10, posY: 20 },
    },
    {
      move: { kind: "position", notebookId: "n1", id: "c2", x: 5, y: 6 } as const,
      cmd: "set_card_position",
      args: { id: "c2", x: 5, y: 6 },
      moved: { posX: 5, posY: 6 },
    },
    {
      move: { kind: "frame", notebookId: "n1", id: "c2", w: 300, h: 200 } as const,
      cmd: "set_frame_size",
      args: { id: "c2", w: 300, h: 200 },
      moved: { frameW: 300, frameH: 200 },
    },
  ])("$cmd shows the move at once, keeps it on success and reads the list again", async ({ move, cmd, args, moved }) => {
    let seenByCallback: Card[] | undefined;
    const done = moveCard(client, move, () => (seenByCallback = cached()));
    await settle();
    const expected = [original[0], { ...original[1], ...moved }];
    expect(cached()).toEqual(expected);
    if (move.kind !== "frame") expect(seenByCallback).toEqual(expected);
    expect(transport.last(cmd).args).toEqual(args);
    transport.last(cmd).answer({ seq: 0, ok: true, value: null });
    await done;
    expect(cached()).toEqual(expected);
    expect(client.getQueryState(["cards", "n1"])?.isInvalidated).toBe(true);
  });

  it("two moves in quick succession, the first refused: the list is put back as before the first", async () => {
    const first = moveCard(client, { kind: "position", notebookId: "n1", id: "c1", x: 1, y: 1 }).catch((e: unknown) => e);
    const second = moveCard(client, { kind: "position", notebookId: "n1", id: "c2", x: 2, y: 2 });
    await settle();
    expect(cached()?.map((c) => [c.posX, c.posY])).toEqual([[1, 1], [2, 2]]);
    const [call1, call2] = transport.sent.filter((c) => c.cmd === "set_card_position");
    call1?.answer({ seq: 0, ok: false, error: "not found: card c1" });
    expect(await first).toBe("not found: card c1");
    expect(cached()).toEqual(original);
    expect(client.getQueryState(["cards", "n1"])?.isInvalidated).toBe(true);
    client.setQueryData(["cards", "n1"], original); // as if the list had been read again
    call2?.answer({ seq: 0, ok: true, value: null });
    await second;
    expect(client.getQueryState(["cards", "n1"])?.isInvalidated).toBe(true);
  });
});
