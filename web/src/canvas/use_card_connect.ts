// Drawing a connection from a card's handle: released on another card it
// hangs that card under the one it started from (with Alt held, it links
// the two instead); released on empty canvas it makes a new child card.
import type { OnConnectEnd } from "@xyflow/react";
import { useEffect, useRef } from "react";
import type { CanvasOperations } from "./use_canvas_operations";

export function useCardConnect(ops: CanvasOperations): OnConnectEnd {
  // Alt is followed on the window through the whole gesture: the release
  // event alone may not carry it.
  const altHeld = useRef(false);
  useEffect(() => {
    const track = (event: KeyboardEvent | PointerEvent) => (altHeld.current = event.altKey);
    window.addEventListener("keydown", track, true);
    window.addEventListener("keyup", track, true);
    window.addEventListener("pointerdown", track, true);
    window.addEventListener("pointermove", track, true);
    return () => {
      window.removeEventListener("keydown", track, true);
      window.removeEventListener("keyup", track, true);
      window.removeEventListener("pointerdown", track, true);
      window.removeEventListener("pointermove", track, true);
    };
  }, []);

  return (event, state) => {
    const from = state.fromNode?.id;
    if (!from) return;
    // The flow finds a target only near one of its handles; a release on the
    // body of another card still means that card, not the empty canvas.
    const to = state.toNode?.id ?? otherNodeUnderPointer(event, from);
    const alt = altHeld.current || ("altKey" in event && event.altKey);
    if (to === null) {
      void ops.quickCreate(from);
      return;
    }
    if (state.fromHandle?.type === "target") ops.connect(to, from, alt);
    else ops.connect(from, to, alt);
  };
}

/** The id of the map node under the pointer where a connection from
 * `source` was released; null over empty canvas or over the source itself
 * (a release there is a click on its handle). */
function otherNodeUnderPointer(event: MouseEvent | TouchEvent, source: string): string | null {
  const point = "changedTouches" in event ? event.changedTouches[0] : event;
  if (!point) return null;
  for (const element of document.elementsFromPoint(point.clientX, point.clientY)) {
    const id = element.closest<HTMLElement>(".react-flow__node")?.dataset.id;
    if (id !== undefined) return id === source ? null : id;
  }
  return null;
}
