// Keys pressed inside a book frame. The frame has the focus while the user
// reads, so the reader's own keys are answered here or handed on to the
// page as window events; keys with Ctrl, Cmd or Alt, and Escape, are
// dispatched again on the page so its shortcuts keep working.
import { WINDOW_EVENTS, type WindowEventName } from "../../lib/window_events";

export type FrameKeyAction =
  | { kind: "turn"; direction: 1 | -1 }
  | { kind: "event"; name: WindowEventName; detail?: unknown }
  | { kind: "forward" }
  | { kind: "none" };

export interface FrameKeyContext {
  hasSelection: boolean;
  scrolled: boolean;
  /** Read-aloud is active: Space pauses or resumes instead of turning. */
  reading?: boolean;
}

interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export function frameKeyAction(event: KeyLike, { hasSelection, scrolled, reading = false }: FrameKeyContext): FrameKeyAction {
  const chord = event.ctrlKey || event.metaKey;
  if (chord && event.code === "KeyF") return { kind: "event", name: WINDOW_EVENTS.find };
  if (chord && event.code === "KeyR") return { kind: "event", name: WINDOW_EVENTS.recall };
  if (!chord && event.code === "KeyT" && hasSelection) return { kind: "event", name: WINDOW_EVENTS.translateSelection };
  if (chord || event.altKey || event.key === "Escape") return { kind: "forward" };
  const digit = /^Digit([1-5])$/.exec(event.code)?.[1];
  if (hasSelection && (event.key === "Enter" || event.code === "KeyL" || event.code === "KeyE" || digit)) {
    const key = event.key === "Enter" ? "Enter" : event.code === "KeyE" ? "e" : digit ?? "l";
    return { kind: "event", name: WINDOW_EVENTS.selectionShortcut, detail: { key, shift: event.shiftKey } };
  }
  if (reading && event.key === " " && !event.shiftKey) return { kind: "event", name: WINDOW_EVENTS.ttsSpace };
  if (digit && !hasSelection) return { kind: "event", name: WINDOW_EVENTS.ttsDigit, detail: { index: Number(digit) - 1 } };
  if (event.key === "ArrowRight" || event.key === "PageDown" || (event.key === " " && !event.shiftKey && !scrolled)) return { kind: "turn", direction: 1 };
  if (event.key === "ArrowLeft" || event.key === "PageUp" || (event.key === " " && event.shiftKey && !scrolled)) return { kind: "turn", direction: -1 };
  return { kind: "none" };
}
