// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { isChord, isInteractiveTarget, isUndoShortcut } from "./keys";

function build(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  const target = host.querySelector("[data-target]");
  if (!(target instanceof HTMLElement)) throw new Error("fixture has no target");
  return target;
}

describe("isInteractiveTarget", () => {
  it.each([
    ["a link", '<a href="#" data-target>x</a>', true],
    ["a button", "<button data-target>x</button>", true],
    ["an input", "<input data-target>", true],
    ["a text area", "<textarea data-target></textarea>", true],
    ["a select", "<select data-target></select>", true],
    ["an option", "<select><option data-target>x</option></select>", true],
    ["an icon inside a button", "<button><svg></svg><span data-target>x</span></button>", true],
    ["text inside a link", '<a href="#"><b data-target>x</b></a>', true],
    ["inside editable content", '<div contenteditable="true"><p data-target>x</p></div>', true],
    ["inside a role=button", '<div role="button"><span data-target>x</span></div>', true],
    ["inside a menu item", '<div role="menuitem"><span data-target>x</span></div>', true],
    ["a plain paragraph", "<p data-target>x</p>", false],
    ["contenteditable false", '<div contenteditable="false"><p data-target>x</p></div>', false],
    ["a dialog's body", '<div role="dialog"><div data-target>x</div></div>', false],
  ])("%s", (_name, html, interactive) => {
    expect(isInteractiveTarget(build(html))).toBe(interactive);
  });

  it.each([
    ["null", null],
    ["the document", document],
    ["the window", window],
    ["a text node", document.createTextNode("x")],
  ])("%s has no tag name", (_name, target) => {
    expect(isInteractiveTarget(target as EventTarget | null)).toBe(false);
  });
});

const key = (code: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("chords", () => {
  it.each([
    ["Ctrl Z", key("KeyZ", { ctrlKey: true }), true],
    ["Meta Z", key("KeyZ", { metaKey: true }), true],
    ["Ctrl Shift Z is redo", key("KeyZ", { ctrlKey: true, shiftKey: true }), false],
    ["Ctrl Alt Z", key("KeyZ", { ctrlKey: true, altKey: true }), false],
    ["plain Z", key("KeyZ"), false],
    ["Ctrl on another key", key("KeyY", { ctrlKey: true }), false],
  ])("undo: %s", (_name, event, undo) => {
    expect(isUndoShortcut(event)).toBe(undo);
  });

  it("Shift is matched as asked", () => {
    expect(isChord(key("KeyF", { ctrlKey: true, shiftKey: true }), "KeyF", true)).toBe(true);
    expect(isChord(key("KeyF", { ctrlKey: true }), "KeyF", true)).toBe(false);
  });
});
