import { describe, expect, it } from "vitest";
import { WINDOW_EVENTS } from "../../lib/window_events";
import { frameKeyAction } from "./book_keys";

const key = (key: string, code: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});
const plain = { hasSelection: false, scrolled: false };
const selected = { hasSelection: true, scrolled: false };

describe("keys inside a book frame", () => {
  it.each([
    ["Right arrow", key("ArrowRight", "ArrowRight"), plain, { kind: "turn", direction: 1 }],
    ["Page Up", key("PageUp", "PageUp"), plain, { kind: "turn", direction: -1 }],
    ["Space", key(" ", "Space"), plain, { kind: "turn", direction: 1 }],
    ["Shift+Space", key(" ", "Space", { shiftKey: true }), plain, { kind: "turn", direction: -1 }],
    ["Space in scrolled flow", key(" ", "Space"), { hasSelection: false, scrolled: true }, { kind: "none" }],
    ["Space while reading aloud", key(" ", "Space"), { ...plain, reading: true }, { kind: "event", name: WINDOW_EVENTS.ttsSpace }],
    ["Space while reading aloud in scrolled flow", key(" ", "Space"), { hasSelection: false, scrolled: true, reading: true }, { kind: "event", name: WINDOW_EVENTS.ttsSpace }],
    ["Ctrl+F", key("f", "KeyF", { ctrlKey: true }), plain, { kind: "event", name: WINDOW_EVENTS.find }],
    ["Ctrl+R", key("r", "KeyR", { ctrlKey: true }), plain, { kind: "event", name: WINDOW_EVENTS.recall }],
    ["Enter over a selection", key("Enter", "Enter"), selected, { kind: "event", name: WINDOW_EVENTS.selectionShortcut, detail: { key: "Enter", shift: false } }],
    ["Shift+3 over a selection", key("#", "Digit3", { shiftKey: true }), selected, { kind: "event", name: WINDOW_EVENTS.selectionShortcut, detail: { key: "3", shift: true } }],
    ["3 without a selection", key("3", "Digit3"), plain, { kind: "event", name: WINDOW_EVENTS.ttsDigit, detail: { index: 2 } }],
    ["E over a selection", key("e", "KeyE"), selected, { kind: "event", name: WINDOW_EVENTS.selectionShortcut, detail: { key: "e", shift: false } }],
    ["E without a selection", key("e", "KeyE"), plain, { kind: "none" }],
    ["T over a selection", key("t", "KeyT"), selected, { kind: "event", name: WINDOW_EVENTS.translateSelection }],
    ["Ctrl+1", key("1", "Digit1", { ctrlKey: true }), plain, { kind: "forward" }],
    ["Escape", key("Escape", "Escape"), plain, { kind: "forward" }],
    ["Alt+Right never turns", key("ArrowRight", "ArrowRight", { altKey: true }), plain, { kind: "forward" }],
  ])("%s", (_name, event, context, expected) => expect(frameKeyAction(event, context)).toEqual(expected));
});
