// @vitest-environment jsdom
import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { IpcClient } from "./client";
import type { ArgsOf } from "./commands";
import { queries } from "./queries";
import type { Card } from "./records";
import { installClient } from "./runtime";
import { FakeTransport, settle } from "./testing/fake_transport";
import { makeCard } from "./testing/make_card";
import { makeDocument } from "./testing/make_document";
import { batchWrites, writeCommand, type WriteCommand } from "./writes";

let transport: FakeTransport;
let client: QueryClient;
let unsubscribe: () => void;

// p ─ q ─ r, and s: the notebook's cards as last read.
const p = makeCard("p", { createdAt: 1 });
const q = makeCard("q", { createdAt: 2, parentCardId: "p" });
const r = makeCard("r", { createdAt: 3, parentCardId: "q" });
const s = makeCard("s", { createdAt: 4 });
const held = [p, q, r, s];
const key = queries.cards("n1").queryKey;
const scope = { notebookId: "n1" };

const cached = () => client.getQueryData<Card[]>(key)!;
const shape = () => cached().map((card) => `${card.id}<${card.parentCardId ?? ""}`);
const listReads = () => transport.sent.filter((call) => call.cmd === "list_cards");
/** Until the page has drawn and idles: a read behind a write starts then. */
const idle = () => new Promise((resolve) => setTimeout(resolve, 100));

beforeEach(async () => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  client = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 30_000 } } });
  client.setQueryData(["notebooks"], []);
  // The workspace shows the list: an observer, and the list as read.
  const observer = new QueryObserver(client, queries.cards("n1"));
  unsubscribe = observer.subscribe(() => {});
  await settle();
  listReads()[0]!.answer({ seq: 0, ok: true, value: held });
  await settle();
  transport.sent.length = 0;
});

afterEach(() => unsubscribe());

/** Sends the write and answers it; resolves once the write has resolved. */
async function write<K extends WriteCommand>(name: K, args: ArgsOf<K>, answer: unknown = null) {
  const done = writeCommand(client, name, args, scope);
  await settle();
  transport.last(name).answer({ seq: 0, ok: true, value: answer });
  return done;
}

describe("the notebook's cards after a write that tells its change", () => {
  it("a new excerpt joins the list at its place and the list is not read again", async () => {
    const made = makeCard("t", { createdAt: 5, documentId: "d1" });
    const answered = await write("create_excerpt", { notebookId: "n1", color: "yellow" }, made);
    expect(answered).toEqual(made);
    expect(cached()).toEqual([...held, made]);
    expect(cached()[0]).toBe(p);
    expect(listReads()).toEqual([]);
    // The notebooks' counts are read again as before.
    expect(client.getQueryState(["notebooks"])?.isInvalidated).toBe(true);
  });

  it("a deletion shows at once, its children under its parent, and the list is read again behind it", async () => {
    await write("delete_card", { id: "q" });
    expect(shape()).toEqual(["p<", "r<p", "s<"]);
    expect(cached()[0]).toBe(p);
    // The write has resolved before the list is read, once the page idles.
    expect(listReads()).toEqual([]);
    await idle();
    expect(listReads()).toHaveLength(1);
    listReads()[0]!.answer({ seq: 0, ok: true, value: [p, { ...r, parentCardId: "p", modifiedAt: 9 }, s] });
    await settle();
    expect(cached().map((card) => card.modifiedAt)).toEqual([1, 9, 1]);
    expect(cached()[0]).toBe(p);
  });

  it("undoing a deletion puts the card back where it was listed, with its children", async () => {
    await write("delete_card", { id: "q" });
    await write("restore_card", { id: "q", childIds: ["r"] });
    expect(shape()).toEqual(["p<", "q<p", "r<q", "s<"]);
    expect(cached()[1]).toBe(q);
  });

  it("a card deleted under a card deleted later comes back under that card's parent", async () => {
    await write("delete_card", { id: "r" });
    await write("delete_card", { id: "q" });
    await write("restore_card", { id: "r", childIds: [] });
    expect(shape()).toEqual(["p<", "r<p", "s<"]);
  });

  it("a read that began before the write does not take the new card away again", async () => {
    void client.refetchQueries({ queryKey: key });
    await settle();
    const early = listReads()[0]!;
    const made = makeCard("t", { createdAt: 5 });
    await write("create_excerpt", { notebookId: "n1", color: "yellow" }, made);
    early.answer({ seq: 0, ok: true, value: held });
    await idle();
    expect(ids()).toEqual(["p", "q", "r", "s", "t"]);
    // The list is read again after the write, and that answer counts.
    expect(listReads()).toHaveLength(2);
  });

  it("a list marked stale is read again as a whole, and the write waits for it", async () => {
    await client.invalidateQueries({ queryKey: key, refetchType: "none" });
    let resolved = false;
    const done = writeCommand(client, "create_excerpt", { notebookId: "n1", color: "yellow" }, scope).then(() => (resolved = true));
    await settle();
    transport.last("create_excerpt").answer({ seq: 0, ok: true, value: makeCard("t", { createdAt: 5 }) });
    await settle();
    expect(ids()).toEqual(["p", "q", "r", "s"]);
    expect(resolved).toBe(false);
    listReads()[0]!.answer({ seq: 0, ok: true, value: [...held, makeCard("t", { createdAt: 5 })] });
    await done;
    expect(ids()).toEqual(["p", "q", "r", "s", "t"]);
  });

  it("a batch of deletions shows each at once and reads the list once, at its end", async () => {
    const batch = batchWrites(client, async () => {
      await write("delete_card", { id: "r" });
      await write("delete_card", { id: "s" });
      expect(ids()).toEqual(["p", "q"]);
      expect(listReads()).toEqual([]);
    });
    for (let i = 0; i < 10 && listReads().length === 0; i++) await settle();
    expect(listReads()).toHaveLength(1);
    listReads()[0]!.answer({ seq: 0, ok: true, value: [p, q] });
    await batch;
  });
});

describe("the documents' excerpt counts after a write that tells its change", () => {
  // q and s come from d1: the notebook holds 2 of its excerpts, the library 5.
  const libraryKey = queries.documents().queryKey;
  const shelfKey = queries.notebookDocuments("n1").queryKey;
  const counts = () => [libraryKey, shelfKey].map((k) => client.getQueryData<{ id: string; cardCount: number }[]>(k)!.map((d) => d.id + ":" + d.cardCount).join(" "));
  const documentReads = () => transport.sent.filter((call) => call.cmd === "list_documents" || call.cmd === "list_notebook_documents");
  let unwatch: () => void;

  beforeEach(async () => {
    client.setQueryData(key, [p, { ...q, documentId: "d1" }, r, { ...s, documentId: "d1" }]);
    client.setQueryData(libraryKey, [makeDocument("d0", { cardCount: 1 }), makeDocument("d1", { cardCount: 5 })]);
    client.setQueryData(shelfKey, [makeDocument("d1", { cardCount: 2 })]);
    // Both lists are on screen (the source switcher, the map's titles).
    const shown = [new QueryObserver(client, queries.documents()), new QueryObserver(client, queries.notebookDocuments("n1"))].map((observer) => observer.subscribe(() => {}));
    unwatch = () => shown.forEach((off) => off());
    await settle();
  });

  afterEach(() => unwatch());

  it("a new excerpt, its deletion and the undo count in both lists, and neither is read again", async () => {
    const made = makeCard("t", { createdAt: 5, documentId: "d1" });
    await write("create_excerpt", { notebookId: "n1", documentId: "d1", color: "yellow" }, made);
    expect(counts()).toEqual(["d0:1 d1:6", "d1:3"]);
    await write("delete_card", { id: "s" });
    expect(counts()).toEqual(["d0:1 d1:5", "d1:2"]);
    await write("restore_card", { id: "s", childIds: [] });
    expect(counts()).toEqual(["d0:1 d1:6", "d1:3"]);
    await idle();
    expect(documentReads()).toEqual([]);
  });

  it("a card without a document changes no count", async () => {
    await write("create_excerpt", { notebookId: "n1", color: "yellow" }, makeCard("t", { createdAt: 5 }));
    await write("delete_card", { id: "p" });
    expect(counts()).toEqual(["d0:1 d1:5", "d1:2"]);
  });

  it("a list being read is read again instead of changed", async () => {
    void client.refetchQueries({ queryKey: shelfKey });
    const done = writeCommand(client, "create_excerpt", { notebookId: "n1", documentId: "d1", color: "yellow" }, scope);
    await settle();
    transport.last("create_excerpt").answer({ seq: 0, ok: true, value: makeCard("t", { createdAt: 5, documentId: "d1" }) });
    await settle();
    expect(counts()).toEqual(["d0:1 d1:6", "d1:2"]);
    const reads = transport.sent.filter((call) => call.cmd === "list_notebook_documents");
    expect(reads).toHaveLength(2);
    reads[1]!.answer({ seq: 0, ok: true, value: [makeDocument("d1", { cardCount: 3 })] });
    await done;
    expect(counts()).toEqual(["d0:1 d1:6", "d1:3"]);
  });
});

function ids() {
  return cached().map((card) => card.id);
}
