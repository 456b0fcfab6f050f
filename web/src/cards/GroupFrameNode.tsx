// A group's frame on the mind map: a dashed outline around its member cards
// with a header (collapse, title, member count, and "Fit" when the frame has
// been made larger than its cards), and resize handles while selected that
// never go below the size the cards need.
import { Handle, NodeResizer, Position } from "@xyflow/react";
import { ChevronDown } from "lucide-react";
import type { Card } from "../ipc/records";
import { cn } from "../ui/cn";
import { cardTitle } from "./card_text";

export interface GroupFrameNodeProps {
  card: Card;
  memberCount: number;
  minWidth: number;
  minHeight: number;
  width: number;
  height: number;
  selected: boolean;
  onResize: (card: Card, width: number, height: number, x: number, y: number) => void;
  onToggleCollapse: (card: Card) => void;
  onFitToContent: (card: Card) => void;
}

/** More than this many pixels beyond the minimum in either direction and the
 * frame offers to shrink back. */
const FIT_SLACK = 24;

export function frameIsOversized(width: number, height: number, minWidth: number, minHeight: number): boolean {
  return width > minWidth + FIT_SLACK || height > minHeight + FIT_SLACK;
}

export function GroupFrameNode(props: GroupFrameNodeProps) {
  const { card, memberCount, minWidth, minHeight, width, height, selected } = props;
  return (
    <div
      data-testid="group-frame"
      data-card-id={card.id}
      className={cn(
        "relative size-full rounded-xl border-2 border-dashed bg-muted/30",
        selected ? "border-primary" : "border-muted-foreground/40",
      )}
    >
      <NodeResizer
        isVisible={selected}
        minWidth={minWidth}
        minHeight={minHeight}
        onResizeEnd={(_event, params) => props.onResize(card, params.width, params.height, params.x, params.y)}
      />
      <Handle type="target" position={Position.Left} />
      <div className="flex h-[30px] items-center gap-1.5 px-2 text-xs">
        <button
          type="button"
          aria-label="Collapse group"
          title="Collapse group"
          className="nodrag flex size-5 items-center justify-center rounded text-muted-foreground hover:bg-accent hover:text-foreground"
          onClick={(event) => {
            event.stopPropagation();
            props.onToggleCollapse(card);
          }}
        >
          <ChevronDown className="size-3.5" />
        </button>
        <span className={cn("min-w-0 truncate font-semibold", selected && "text-primary")}>{cardTitle(card)}</span>
        <span className="shrink-0 rounded bg-muted px-1 text-[10px] text-muted-foreground">{memberCount}</span>
        {frameIsOversized(width, height, minWidth, minHeight) && (
          <button
            type="button"
            aria-label="Fit frame to its cards"
            title="This frame is larger than the cards in it — click to shrink it back"
            className="nodrag ml-auto shrink-0 rounded border border-border bg-card px-1.5 text-[11px] text-muted-foreground hover:text-foreground"
            onClick={(event) => {
              event.stopPropagation();
              props.onFitToContent(card);
            }}
          >
            Fit
          </button>
        )}
      </div>
      <Handle type="source" position={Position.Right} />
    </div>
  );
}
