// @vitest-environment jsdom
// A selection change on the map (a click, a context menu, the outline) sets
// the nodes' flags only: laying out the whole map again for it cost about a
// second at 2,000 cards on each opening of a card's context menu.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IpcClient } from "../ipc/client";
import { queries } from "../ipc";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { flush, mount, type Mounted } from "../ui/testing/render";
import * as model from "./canvas_model";
import { MindMapCanvas } from "./MindMapCanvas";
import { card, child } from "./testing/cards";

vi.mock("./canvas_model", async (original) => {
  const actual = await original<typeof import("./canvas_model")>();
  return { ...actual, buildCanvas: vi.fn(actual.buildCanvas) };
});

const CARDS = [card("a"), child("b", "a", 1), child("c", "a", 2)];
const NONE: never[] = [];

function canvas(selectedId: string | null) {
  return (
    <MindMapCanvas
      notebookId="nb"
      notebookTitle="Notebook"
      cards={CARDS}
      links={NONE}
      cardTags={NONE}
      documents={NONE}
      selectedId={selectedId}
      onSelect={() => {}}
      onOpenSource={() => {}}
      inputsPending={false}
    />
  );
}

let mounted: Mounted | null = null;

beforeEach(() => {
  const transport = new FakeTransport();
  transport.onSend = (call) => call.answer({ seq: 0, ok: true, value: null });
  installClient(new IpcClient(transport));
});

afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

describe("a selection change on the map", () => {
  it.each([
    ["selecting a card", null, "b"],
    ["selecting another card", "b", "c"],
    ["clearing the selection", "c", null],
  ])("%s builds no new drawing", async (_name, from, to) => {
    mounted = mount(canvas(from));
    mounted.client.setQueryData(queries.dataPaths().queryKey, { imagesDir: "/images" } as never);
    mounted.client.setQueryData(queries.documents().queryKey, []);
    await flush();
    const built = vi.mocked(model.buildCanvas).mock.calls.length;
    mounted.rerender(canvas(to));
    await flush();
    expect(vi.mocked(model.buildCanvas).mock.calls.length).toBe(built);
  });
});
