// @vitest-environment jsdom
// A frame resized through React Flow's own resizer before the flow has
// measured the frame in the page (jsdom measures nothing, as a busy page has
// not yet after a rebuild hands the flow a new frame node).
import { ReactFlow } from "@xyflow/react";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { buildCanvas, type CanvasNode } from "./canvas_model";
import { CanvasActionsContext, type CanvasActions } from "./canvas_context";
import { NODE_TYPES } from "./canvas_nodes";
import { card, child } from "./testing/cards";
import { mount, type Mounted } from "../ui/testing/render";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function mouse(type: string, target: EventTarget, x: number, y: number) {
  act(() => {
    const event = new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true });
    // The drag follows the pointer on the event's window, which jsdom's
    // constructor does not accept here.
    Object.defineProperty(event, "view", { value: window });
    target.dispatchEvent(event);
  });
}

describe("resizing a frame the flow has not measured", () => {
  it("reports a size no smaller than the frame", async () => {
    const cards = [card("g", { isGroup: true, posX: 0, posY: 0 }), child("a", "g", 1), child("b", "g", 2)];
    const nodes = buildCanvas({ cards, links: [], focusedId: null, density: "standard" }).nodes.map(
      (node) => (node.type === "frame" ? { ...node, selected: true } : node) as CanvasNode,
    );
    const frame = nodes.find((node) => node.type === "frame")!;
    const resizeFrame = vi.fn();
    const actions = { resizeFrame } as unknown as CanvasActions;
    mounted = mount(
      <CanvasActionsContext.Provider value={actions}>
        <div style={{ width: 800, height: 600 }}>
          <ReactFlow nodes={nodes} edges={[]} nodeTypes={NODE_TYPES} />
        </div>
      </CanvasActionsContext.Provider>,
    );
    const corner = mounted.container.querySelector(".react-flow__resize-control.handle.top.left");
    expect(corner).not.toBeNull();
    // The top-left corner dragged up and left by 80 × 60: the frame grows.
    mouse("mousedown", corner!, 100, 100);
    mouse("mousemove", window, 60, 70);
    mouse("mousemove", window, 20, 40);
    mouse("mouseup", window, 20, 40);
    expect(resizeFrame).toHaveBeenCalledTimes(1);
    const [, width, height] = resizeFrame.mock.calls[0]!;
    expect(width).toBeGreaterThanOrEqual(frame.width!);
    expect(height).toBeGreaterThanOrEqual(frame.height!);
  });
});
