// The canvas's document-wide keys while it is shown: undo and redo, and the
// tree keys on the selected card (Enter, Tab, Shift+Tab, F2). Keys typed
// into a control or editable element stay there.
import { useEffect, useRef } from "react";
import { isChord, isInteractiveTarget } from "../lib/keys";

export interface CanvasKeyHandlers {
  enabled: boolean;
  /** The inline editor or a canvas dialog is open. */
  treeKeysBlocked: boolean;
  /** A card is selected: the tree keys have something to act on. */
  hasSelection: boolean;
  onUndo: () => void;
  onRedo: () => void;
  onSibling: () => void;
  onChild: () => void;
  onOutdent: () => void;
  onEdit: () => void;
}

const TREE_KEY_TARGETS = 'input, textarea, button, select, [contenteditable="true"]';

function inTreeKeyTarget(target: EventTarget | null): boolean {
  const element = target as Element | null;
  if (!element || typeof element.closest !== "function") return false;
  return (element as HTMLElement).isContentEditable || element.closest(TREE_KEY_TARGETS) !== null;
}

export function useCanvasKeys(handlers: CanvasKeyHandlers) {
  const ref = useRef(handlers);
  ref.current = handlers;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const h = ref.current;
      if (!h.enabled || event.defaultPrevented) return;
      if (isChord(event, "KeyZ") || isChord(event, "KeyZ", true) || isChord(event, "KeyY")) {
        if (isInteractiveTarget(event.target)) return;
        event.preventDefault();
        if (isChord(event, "KeyZ")) h.onUndo();
        else h.onRedo();
        return;
      }
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (!h.hasSelection || h.treeKeysBlocked || inTreeKeyTarget(event.target) || document.querySelector("[role=dialog]")) return;
      const run = (action: () => void) => {
        event.preventDefault();
        action();
      };
      if (event.key === "Enter" && !event.shiftKey) run(h.onSibling);
      else if (event.key === "Tab" && !event.shiftKey) run(h.onChild);
      else if (event.key === "Tab" && event.shiftKey) run(h.onOutdent);
      else if (event.key === "F2") run(h.onEdit);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
}
