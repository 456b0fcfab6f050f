import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { createQueryClient, IpcClient, installClient, queries } from "../ipc";
import { FakeTransport, settle } from "../ipc/testing/fake_transport";
import { makeCard } from "../ipc/testing/make_card";
import { preloadWorkspace } from "./workspace_preload";

let transport: FakeTransport;
let client: QueryClient;

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  client = createQueryClient();
});

const answerAll = (value: (cmd: string) => unknown) => {
  for (const call of transport.sent) call.answer({ seq: 0, ok: true, value: value(call.cmd) });
};

describe("entering a notebook", () => {
  it("asks for the workspace's first reads at once, small ones before the cards, of that notebook", async () => {
    preloadWorkspace(client, "n1");
    await settle();
    expect(transport.sent.map((call) => call.cmd)).toEqual([
      "list_notebooks",
      "list_documents",
      "get_data_paths",
      "list_card_links",
      "list_notebook_tags",
      "list_cards",
    ]);
    for (const call of transport.sent.slice(3)) expect(call.args).toEqual({ notebookId: "n1" });
  });

  it("leaves the answers where the workspace's own queries find them, without asking again", async () => {
    preloadWorkspace(client, "n1");
    await settle();
    // The screen mounts while the cards are still being read: its query
    // joins that read instead of starting another.
    const reading = client.fetchQuery(queries.cards("n1"));
    const cards = [makeCard("c1")];
    answerAll((cmd) => (cmd === "list_cards" ? cards : cmd === "get_data_paths" ? { imagesDir: "/i" } : []));
    expect(await reading).toBe(cards);
    await client.fetchQuery(queries.tags("n1"));
    expect(transport.sent.filter((call) => call.cmd === "list_cards" || call.cmd === "list_notebook_tags")).toHaveLength(2);
  });
});
