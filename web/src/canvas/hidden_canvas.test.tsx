// @vitest-environment jsdom
// The map kept mounted behind another study tab: it acts on no key (Tab
// would make a card, Delete would delete the selected ones), and a card list
// that changes meanwhile is drawn once, when the map shows again.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IpcClient } from "../ipc/client";
import { queries } from "../ipc";
import type { Card } from "../ipc/records";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { flush, mount, press, type Mounted } from "../ui/testing/render";
import * as model from "./canvas_model";
import { MindMapCanvas } from "./MindMapCanvas";
import { card, child } from "./testing/cards";

vi.mock("./canvas_model", async (original) => {
  const actual = await original<typeof import("./canvas_model")>();
  return { ...actual, buildCanvas: vi.fn(actual.buildCanvas) };
});

const CARDS = [card("a"), child("b", "a", 1), child("c", "a", 2)];
const NONE: never[] = [];

function canvas(cards: Card[], shown: boolean) {
  return (
    <MindMapCanvas
      notebookId="nb"
      notebookTitle="Notebook"
      cards={cards}
      links={NONE}
      cardTags={NONE}
      documents={NONE}
      selectedId="b"
      onSelect={() => {}}
      onOpenSource={() => {}}
      inputsPending={false}
      shown={shown}
    />
  );
}

let transport: FakeTransport;
let mounted: Mounted | null = null;

beforeEach(() => {
  transport = new FakeTransport();
  transport.onSend = (call) => call.answer({ seq: 0, ok: true, value: null });
  installClient(new IpcClient(transport));
});

afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

async function shownMap(cards: Card[]) {
  mounted = mount(canvas(cards, true));
  mounted.client.setQueryData(queries.dataPaths().queryKey, { imagesDir: "/images" } as never);
  mounted.client.setQueryData(queries.documents().queryKey, []);
  await flush();
}

describe("a map hidden behind another tab", () => {
  it("makes no card on the tree keys", async () => {
    await shownMap(CARDS);
    mounted!.rerender(canvas(CARDS, false));
    await flush();
    transport.sent.length = 0;
    for (const key of ["Tab", "Enter"]) press(document.body, key);
    await flush();
    expect(transport.sent.map((call) => call.cmd)).toEqual([]);
  });

  it("draws a card list changed meanwhile once, when shown again", async () => {
    await shownMap(CARDS);
    mounted!.rerender(canvas(CARDS, false));
    await flush();
    const built = vi.mocked(model.buildCanvas).mock.calls.length;
    const more = [...CARDS, child("d", "a", 3)];
    mounted!.rerender(canvas(more, false));
    mounted!.rerender(canvas([...more, child("e", "a", 4)], false));
    await flush();
    expect(vi.mocked(model.buildCanvas).mock.calls.length).toBe(built);
    mounted!.rerender(canvas([...more, child("e", "a", 4)], true));
    await flush();
    expect(vi.mocked(model.buildCanvas).mock.calls.length).toBe(built + 1);
  });
});
