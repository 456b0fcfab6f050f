// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { byLabel, click, mount, type Mounted } from "./testing/render";
import { FloatingPanelControls, FloatingPanelGrip, useFloatingPanel, type PanelOffset } from "./floating_panel";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function Host({ resetKey, offset, onOffset }: { resetKey: string; offset: PanelOffset; onOffset: (o: PanelOffset) => void }) {
  const panel = useFloatingPanel({ name: "test panel", initialSize: { width: 320, height: 260 }, resetKey, offset, onOffset });
  return (
    <div data-testid="panel" style={{ width: panel.size.width, height: panel.size.height }}>
      <FloatingPanelControls panel={panel} name="test panel" />
      <FloatingPanelGrip panel={panel} name="test panel" />
    </div>
  );
}

const size = () => {
  const style = (document.querySelector("[data-testid=panel]") as HTMLElement).style;
  return [style.width, style.height];
};

function drag(target: HTMLElement, dx: number, dy: number) {
  act(() => {
    target.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, clientX: 10, clientY: 10 }));
    target.dispatchEvent(new MouseEvent("pointermove", { bubbles: true, clientX: 10 + dx, clientY: 10 + dy }));
    target.dispatchEvent(new MouseEvent("pointerup", { bubbles: true, clientX: 10 + dx, clientY: 10 + dy }));
  });
}

describe("floating panel", () => {
  it("moves by its handle, grows by its toggle and grip, and a new key puts it back", () => {
    const onOffset = vi.fn();
    mounted = mount(<Host resetKey="a" offset={{ x: 5, y: 7 }} onOffset={onOffset} />);
    drag(byLabel(document, "Move test panel"), 30, -20);
    expect(onOffset).toHaveBeenLastCalledWith({ x: 35, y: -13 });

    click(byLabel(document, "Expand test panel"));
    expect(size()).toEqual(["560px", "455px"]);
    click(byLabel(document, "Shrink test panel"));
    expect(size()).toEqual(["320px", "260px"]);

    drag(byLabel(document, "Resize test panel"), 40, 30);
    expect(size()).toEqual(["360px", "290px"]);
    // Never smaller than a usable panel.
    drag(byLabel(document, "Resize test panel"), -1000, -1000);
    expect(size()).toEqual(["240px", "180px"]);

    onOffset.mockClear();
    mounted.rerender(<Host resetKey="a" offset={{ x: 5, y: 7 }} onOffset={onOffset} />);
    expect(onOffset).not.toHaveBeenCalled();
    mounted.rerender(<Host resetKey="b" offset={{ x: 5, y: 7 }} onOffset={onOffset} />);
    expect(size()).toEqual(["320px", "260px"]);
    expect(onOffset).toHaveBeenCalledWith({ x: 0, y: 0 });
  });
});
