// The query the search screen searches: the trimmed input, taken
// DEBOUNCE_MS after the last keystroke that changed it.
//
// The wait between the last keystroke and its results is what a user feels,
// so nothing in it waits for a render:
// - the timer is set by the keystroke's own handler, not by an effect after
//   the keystroke's render (which came several milliseconds later), and for
//   typed characters as the keystroke begins to edit the input (see
//   `textAfterTyping`), counting the wait from the key press itself (see
//   `debounceLeft`);
// - when it fires, the search of the tab on screen is sent before the
//   screen draws the settled query, so that render runs while the backend
//   searches;
// - the other tab's search (only its count shows) follows once the first
//   answer's frame is drawn and the page idles: the backend answers its
//   commands one at a time, in the order they come, and the page reads and
//   draws one answer at a time, so sent at once it could hold up the answer
//   on screen at either end; and sent from a task queued by that frame, it
//   ran (a render of the screen and the request's start) ahead of whatever
//   else that frame had queued;
// - an answer is drawn in the task that brings it, not after the query
//   cache tells its observers in a later task.
// The answers still live in the query cache under their usual keys.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { whenIdle } from "../lib/idle_work";
import type { SearchTab } from "../lib/search_params";
import { searchQueries } from "./search_data";
import { DEBOUNCE_MS, MIN_QUERY } from "./search_results";

export interface SettledQuery {
  /** The query last settled (at first the initial text). */
  query: string;
  /** Whether the tab not on screen may search `query` too: false from the
   * moment a query settles until the answer on screen is drawn and the page
   * is idle after its frame. */
  both: boolean;
  /** Tells of the trimmed input after each keystroke; `keyAt` is the time
   * of the key that made the edit (its event's `timeStamp`), when known. */
  inputChanged: (text: string, keyAt?: number) => void;
}

/** Longest an edit trails the key that made it and still counts from the
 * key, ms: an older key press is not this edit's (an input method's text,
 * dictation), and the wait counts from the edit instead. */
const KEY_TO_EDIT_MS = 100;

/** The wait left when a keystroke's edit is heard of. It counts from the
 * key itself: between the two the browser runs the key's handlers and its
 * own editing, several milliseconds under load, which the user waits for
 * too. */
export function debounceLeft(keyAt: number | undefined, now: number): number {
  if (keyAt === undefined) return DEBOUNCE_MS;
  const since = now - keyAt;
  return since >= 0 && since <= KEY_TO_EDIT_MS ? DEBOUNCE_MS - since : DEBOUNCE_MS;
}

export function useSettledQuery(initial: string, visible: SearchTab): SettledQuery {
  const client = useQueryClient();
  const [query, setQuery] = useState(initial);
  /** The query whose second search may run (both at once on opening). */
  const [followed, setFollowed] = useState(initial);
  const shownTab = useRef(visible);
  const lastSettled = useRef(initial);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  /** The query the screen has drawn; null once the screen is gone. */
  const drawn = useRef<string | null>(initial);
  const lastTyped = useRef(initial);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useLayoutEffect(() => {
    drawn.current = query;
  }, [query]);
  useLayoutEffect(() => {
    shownTab.current = visible;
  }, [visible]);
  useEffect(
    () => () => {
      clearTimeout(timer.current);
      drawn.current = null;
    },
    [],
  );

  const settle = useCallback(
    (next: string) => {
      lastSettled.current = next;
      if (next.length >= MIN_QUERY) {
        // A fresh cached answer resolves before the screen has drawn this
        // query, and that render shows it anyway: no redraw then.
        const drawNow = () => {
          if (drawn.current === next) flushSync(redraw);
        };
        const first =
          shownTab.current === "cards"
            ? client.prefetchQuery(searchQueries.cards(next))
            : client.prefetchQuery(searchQueries.content(next));
        void first.then(() => {
          drawNow();
          whenIdle(() => {
            if (drawn.current !== null && lastSettled.current === next) setFollowed(next);
          });
        });
      } else {
        setFollowed(next);
      }
      setQuery(next);
    },
    [client],
  );

  const inputChanged = useCallback(
    (text: string, keyAt?: number) => {
      // Only a change of the text starts the wait again (a trailing space
      // does not).
      if (text === lastTyped.current) return;
      lastTyped.current = text;
      clearTimeout(timer.current);
      timer.current = setTimeout(() => settle(text), debounceLeft(keyAt, performance.now()));
    },
    [settle],
  );

  return { query, both: followed === query, inputChanged };
}

/** The input's text once a typed character (an `insertText` edit, not an
 * input method's composition) is in; null for any other edit. The browser
 * asks before editing (`beforeinput`), several milliseconds before it tells
 * of the new text (`input`): the wait can start at the keystroke. The
 * `input` event that follows tells of the text anyway, so an edit that turns
 * out otherwise is corrected there. */
export function textAfterTyping(input: HTMLInputElement, event: InputEvent): string | null {
  if (event.inputType !== "insertText" || event.data === null || event.isComposing) return null;
  const { selectionStart: start, selectionEnd: end, value } = input;
  if (start === null || end === null) return null;
  return value.slice(0, start) + event.data + value.slice(end);
}
