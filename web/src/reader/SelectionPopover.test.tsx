// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { byLabel, click, mount, type Mounted } from "../ui/testing/render";
import { IpcClient } from "../ipc/client";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { WINDOW_EVENTS } from "../lib/window_events";
import { SelectionPopover } from "./SelectionPopover";

let mounted: Mounted | null = null;
beforeEach(() => installClient(new IpcClient(new FakeTransport())));
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  localStorage.clear();
});

function show(text: string) {
  const onCapture = vi.fn();
  const onDismiss = vi.fn();
  mounted = mount(<SelectionPopover point={{ x: 100, y: 100 }} text={text} defaultColor="blue" onCapture={onCapture} onDismiss={onDismiss} />);
  return { onCapture, onDismiss };
}

function key(code: string, init: KeyboardEventInit = {}) {
  const keyName = code.startsWith("Key") ? code.slice(3).toLowerCase() : code.startsWith("Digit") ? code.slice(5) : code;
  act(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: keyName, code, bubbles: true, cancelable: true, ...init }));
  });
}

const translationPanel = () => document.querySelector("[data-testid=translation-panel]");

describe("selection popover's translation", () => {
  it.each([
    { name: "T over text", text: "Hello", press: () => key("KeyT"), opens: true },
    { name: "Shift+T over text", text: "Hello", press: () => key("KeyT", { shiftKey: true }), opens: true },
    { name: "the frame's event", text: "Hello", press: () => act(() => void window.dispatchEvent(new CustomEvent(WINDOW_EVENTS.translateSelection))), opens: true },
    { name: "Ctrl+T", text: "Hello", press: () => key("KeyT", { ctrlKey: true }), opens: false },
    { name: "Meta+T", text: "Hello", press: () => key("KeyT", { metaKey: true }), opens: false },
    { name: "T over a region without text", text: "  \n ", press: () => key("KeyT"), opens: false },
  ])("$name opens the panel: $opens", ({ text, press, opens }) => {
    show(text);
    press();
    expect(translationPanel() !== null).toBe(opens);
    expect(document.querySelector('[aria-label="Translate selection"]') !== null).toBe(text.trim() !== "");
  });

  it("keeps the capture keys away while the panel is open, and goes back to them", () => {
    const { onCapture, onDismiss } = show("Hello");
    click(byLabel(document, "Translate selection"));
    expect(translationPanel()).not.toBeNull();
    key("Enter");
    key("Digit3");
    key("KeyT");
    expect(onCapture).not.toHaveBeenCalled();

    click(byLabel(document, "Back to excerpt actions"));
    expect(translationPanel()).toBeNull();
    key("Digit3");
    expect(onCapture).toHaveBeenCalledWith({ color: "blue", openEditor: false });
    key("Escape");
    expect(onDismiss).toHaveBeenCalled();
  });
});
