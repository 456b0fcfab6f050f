// The workspace's document-wide keys: Ctrl or Cmd with 1 (reader only),
// 2 (map only), \ (split) and J (the Ask tab).
import { useEffect, useRef } from "react";
import { isChord } from "../lib/keys";

export interface WorkspaceKeyHandlers {
  onReader: () => void;
  onMap: () => void;
  onSplit: () => void;
  onAsk: () => void;
}

const CHORDS: [string, keyof WorkspaceKeyHandlers][] = [
  ["Digit1", "onReader"],
  ["Digit2", "onMap"],
  ["Backslash", "onSplit"],
  ["KeyJ", "onAsk"],
];

export function useWorkspaceKeys(handlers: WorkspaceKeyHandlers) {
  const ref = useRef(handlers);
  ref.current = handlers;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      for (const [code, name] of CHORDS) {
        if (isChord(event, code)) {
          event.preventDefault();
          ref.current[name]();
          return;
        }
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
}
