// Key handling shared by the frame and the screens: which targets keep their
// own keys, and the undo chord. Shortcuts match the physical key
// (`event.code`), so they work whatever the keyboard layout types.

const INTERACTIVE_TAGS = new Set(["A", "BUTTON", "INPUT", "OPTION", "SELECT", "TEXTAREA"]);
const INTERACTIVE_ANCESTOR = 'a, button, input, select, textarea, [contenteditable="true"], [role="button"], [role="menuitem"]';

interface ElementLike {
  tagName?: unknown;
  isContentEditable?: unknown;
  closest?: (selector: string) => unknown;
}

/** True when a key event on `target` belongs to the target: editable
 * content, a control, or anything inside a link, control, editable element,
 * button or menu item. False for targets without a tag name (the window, the
 * document, text nodes). */
export function isInteractiveTarget(target: EventTarget | null): boolean {
  const element = target as ElementLike | null;
  if (!element || typeof element.tagName !== "string") return false;
  if (element.isContentEditable === true) return true;
  if (INTERACTIVE_TAGS.has(element.tagName.toUpperCase())) return true;
  return typeof element.closest === "function" && element.closest(INTERACTIVE_ANCESTOR) !== null;
}

interface ChordEvent {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** Ctrl or Meta with the key at `code`; Shift as asked, never Alt. */
export function isChord(event: ChordEvent, code: string, shift = false): boolean {
  return event.code === code && (event.ctrlKey || event.metaKey) && !event.altKey && event.shiftKey === shift;
}

/** Ctrl or Meta with Z, without Alt or Shift. */
export function isUndoShortcut(event: ChordEvent): boolean {
  return isChord(event, "KeyZ");
}
