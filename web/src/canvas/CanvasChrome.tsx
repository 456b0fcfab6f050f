// What floats over the canvas besides the toolbar: the focus breadcrumbs at
// the top centre, the zoom controls at the top right, the drag hint at the
// bottom centre and the keyboard insert line at the bottom left.
import { useViewportStore } from "@xyflow/react";
import { Maximize, Minus, Plus } from "lucide-react";
import { cardTitle } from "../cards";
import type { Card } from "../ipc/records";
import { Button } from "../ui/button";

export interface CanvasChromeProps {
  notebookTitle: string;
  /** From the branch's tree root down to the focused card; null without focus. */
  focusChain: Card[] | null;
  onFocus: (id: string | null) => void;
  onZoomIn: () => void;
  onZoomOut: () => void;
  onFit: () => void;
  hint: string | null;
  insertHint: { sibling: string; child: string } | null;
}

export function CanvasChrome(props: CanvasChromeProps) {
  const chain = props.focusChain;
  return (
    <>
      {chain && (
        <nav aria-label="Focused branch" className="absolute top-2 left-1/2 z-10 flex max-w-[50%] -translate-x-1/2 items-center gap-1 rounded-lg border border-border bg-card/95 px-1 py-0.5 text-xs shadow-sm">
          <Button variant="ghost" size="xs" onClick={() => props.onFocus(null)}>
            {props.notebookTitle}
          </Button>
          {chain.map((card, index) => (
            <span key={card.id} className="flex min-w-0 items-center gap-1">
              <span className="text-faint">/</span>
              <Button variant="ghost" size="xs" className="min-w-0 truncate" disabled={index === chain.length - 1} onClick={() => props.onFocus(card.id)}>
                {cardTitle(card)}
              </Button>
            </span>
          ))}
        </nav>
      )}
      <div className="absolute top-2 right-2 z-10 flex items-center gap-0.5 rounded-lg border border-border bg-card/95 p-1 shadow-sm">
        <Button variant="ghost" size="icon-xs" aria-label="Zoom out" title="Zoom out" onClick={props.onZoomOut}>
          <Minus />
        </Button>
        <ZoomReadout />
        <Button variant="ghost" size="icon-xs" aria-label="Zoom in" title="Zoom in" onClick={props.onZoomIn}>
          <Plus />
        </Button>
        <Button variant="ghost" size="icon-xs" aria-label="Fit content" title="Fit cards to view" onClick={props.onFit}>
          <Maximize />
        </Button>
      </div>
      {props.hint && (
        <div data-testid="canvas-drag-hint" className="pointer-events-none absolute bottom-4 left-1/2 z-10 -translate-x-1/2 rounded-full bg-foreground px-3 py-1 text-xs text-background shadow">
          {props.hint}
        </div>
      )}
      {props.insertHint && (
        <p data-testid="canvas-insert-hint" className="pointer-events-none absolute bottom-2 left-2 z-10 max-w-[60%] truncate rounded-md bg-card/90 px-2 py-1 text-[11px] text-muted-foreground">
          Keyboard insert: <kbd className="font-medium">Enter</kbd> sibling in {props.insertHint.sibling} · <kbd className="font-medium">Tab</kbd> child of{" "}
          {props.insertHint.child}
        </p>
      )}
    </>
  );
}

/** The zoom as it is, read from the flow on every move: only this read-out
 * is drawn again on each frame of a camera move, not the canvas around it. */
function ZoomReadout() {
  const zoom = useViewportStore((state) => state.transform[2]);
  return (
    <span data-testid="canvas-zoom" className="w-10 text-center text-xs tabular-nums">
      {Math.round(zoom * 100)}%
    </span>
  );
}
