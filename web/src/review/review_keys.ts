// The review screen's keys, read by physical key (S, E, Z) or by character
// (the digits), so they work whatever the keyboard layout.
import { isInteractiveTarget } from "../lib/keys";

export type ReviewKeyAction = { kind: "undo" } | { kind: "reveal" } | { kind: "later" } | { kind: "edit" } | { kind: "rate"; rating: 1 | 2 | 3 | 4 };

export interface ReviewKeyState {
  canUndo: boolean;
  hasCard: boolean;
  revealed: boolean;
  rating: boolean;
}

type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "target">;

/** What a key press does in the given state, and whether the web view's
 * own action is suppressed; null when the key does nothing. */
export function reviewKeyAction(event: KeyLike, s: ReviewKeyState): { action: ReviewKeyAction; prevent: boolean } | null {
  if (isInteractiveTarget(event.target)) return null;
  if (event.code === "KeyZ" && (event.ctrlKey || event.metaKey)) {
    return s.canUndo ? { action: { kind: "undo" }, prevent: true } : null;
  }
  if (event.ctrlKey || event.metaKey || event.altKey || !s.hasCard) return null;
  if (event.key === " " || event.code === "Space") return s.revealed ? null : { action: { kind: "reveal" }, prevent: true };
  if (event.code === "KeyS") return { action: { kind: "later" }, prevent: true };
  if (event.code === "KeyE") return { action: { kind: "edit" }, prevent: true };
  if (["1", "2", "3", "4"].includes(event.key) && s.revealed && !s.rating) {
    return { action: { kind: "rate", rating: Number(event.key) as 1 | 2 | 3 | 4 }, prevent: false };
  }
  return null;
}
