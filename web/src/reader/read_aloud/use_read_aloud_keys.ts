// The read-aloud keys of a reader view: Space and Alt+P to pause or resume
// (Alt+P also starts), Alt+Comma and Alt+Period for the previous and next
// sentence, Escape to stop, digits 1-5 to mark the sentence as an excerpt.
import { useEffect, useRef } from "react";
import { WINDOW_EVENTS } from "../../lib/window_events";
import { isInteractiveTarget } from "../../lib/keys";
import { sentenceMarkOfKey } from "../sentence_capture";
import type { ReadAloud } from "../../read_aloud/use_read_aloud";

export function useReadAloudKeys(readAloud: ReadAloud, onPlay: () => void, onMark?: (index: number) => void): void {
  const latest = useRef({ readAloud, onPlay, onMark });
  latest.current = { readAloud, onPlay, onMark };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { readAloud: r, onPlay: play, onMark: mark } = latest.current;
      if (!r.supported || isInteractiveTarget(event.target)) return;
      const idle = r.status === "idle";
      const plain = !event.altKey && !event.ctrlKey && !event.metaKey;
      const take = () => {
        event.preventDefault();
        event.stopPropagation();
      };
      if (event.key === " " && plain && !event.shiftKey && !idle) {
        take();
        if (!event.repeat) r.toggle();
      } else if (event.altKey && !event.ctrlKey && !event.metaKey && event.code === "KeyP") {
        take();
        if (idle) play();
        else r.toggle();
      } else if (event.altKey && event.code === "Comma") {
        take();
        r.prev();
      } else if (event.altKey && event.code === "Period") {
        take();
        r.next();
      } else if (event.key === "Escape" && !idle) {
        take();
        r.stop();
      } else if (!idle && mark) {
        const index = sentenceMarkOfKey(event);
        if (index === null) return;
        take();
        mark(index);
      }
    };
    const onSpace = () => {
      const { readAloud: r } = latest.current;
      if (r.supported && r.status !== "idle") r.toggle();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener(WINDOW_EVENTS.ttsSpace, onSpace);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener(WINDOW_EVENTS.ttsSpace, onSpace);
    };
  }, []);
}
