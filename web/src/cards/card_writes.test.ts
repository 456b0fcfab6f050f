import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { IpcClient } from "../ipc/client";
import type { Card } from "../ipc/records";
import { installClient } from "../ipc/runtime";
import { FakeTransport, settle } from "../ipc/testing/fake_transport";
import { patchCardInCache } from "../ipc/writes";
import { cardWrites } from "./card_writes";
import { makeCard } from "../ipc/testing/make_card";

let transport: FakeTransport;
let client: QueryClient;
const cached = () => client.getQueryData<Card[]>(["cards", "n1"]);

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(["cards", "n1"], [makeCard("c1"), makeCard("c2")]);
  client.setQueryData(["notebooks"], []);
});

describe("card writes", () => {
  it("a new excerpt goes out cleaned, its anchor as JSON text, empty texts left out, then joins the notebook's cached cards", async () => {
    const done = cardWrites(client, "n1").createExcerpt({
      documentId: "d1",
      anchor: { kind: "pdf", page: 3 },
      excerptText: "hyphen-\nated  text",
      noteMd: "",
      color: "blue",
    });
    await settle();
    expect(transport.last("create_excerpt").args).toEqual({
      notebookId: "n1",
      documentId: "d1",
      anchor: '{"kind":"pdf","page":3}',
      excerptText: "hyphenated text",
      color: "blue",
    });
    transport.last("create_excerpt").answer({ seq: 0, ok: true, value: makeCard("c3") });
    await done;
    expect(cached()?.map((card) => card.id)).toEqual(["c1", "c2", "c3"]);
    expect(client.getQueryState(["cards", "n1"])?.isInvalidated).toBe(false);
    expect(client.getQueryState(["notebooks"])?.isInvalidated).toBe(true);
  });

  it("an update goes out as given, without normalising", async () => {
    const done = cardWrites(client, "n1").updateCard({ id: "c1", displayTitle: "  spaced  ", noteMd: "" });
    await settle();
    expect(transport.last("update_card").args).toEqual({ id: "c1", displayTitle: "  spaced  ", noteMd: "" });
    transport.last("update_card").answer({ seq: 0, ok: true, value: makeCard("c1") });
    await done;
  });

  it("a reparent with no parent sends null and shows the move before the answer", async () => {
    let seen: Card[] | undefined;
    const done = cardWrites(client, "n1").reparentCard({ id: "c2", sortOrder: 4 }, () => (seen = cached()));
    await settle();
    expect(transport.last("reparent_card").args).toEqual({ id: "c2", parentCardId: null, sortOrder: 4, x: null, y: null });
    expect(seen?.[1]).toMatchObject({ sortOrder: 4, parentCardId: null });
    transport.last("reparent_card").answer({ seq: 0, ok: true, value: null });
    await done;
  });
});

describe("patchCardInCache", () => {
  it("puts the kept list back when the command fails and reads the list again", async () => {
    const before = cached();
    const done = patchCardInCache(client, "n1", "c1", { displayTitle: "new" }, () => Promise.reject("not found: card c1")).catch((e: unknown) => e);
    expect(await done).toBe("not found: card c1");
    expect(cached()).toEqual(before);
    expect(client.getQueryState(["cards", "n1"])?.isInvalidated).toBe(true);
  });
});
