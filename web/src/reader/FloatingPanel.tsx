// A panel that floats over the reader in place of the selection popover's
// actions (the explanation, the translation): moved by its handle, grown or
// shrunk by its size toggle, resized by its grip. Where it sits is the
// owner's (an offset from the popover's own place); its size is its own and
// goes back to the initial size, with the offset, when `resetKey` changes.
import { Grip, Maximize2, Minimize2, Move } from "lucide-react";
import { useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { useOnChange } from "../lib/use_on_change";
import { cn } from "../ui/cn";

export interface PanelSize {
  width: number;
  height: number;
}

export interface PanelOffset {
  x: number;
  y: number;
}

export interface FloatingPanelProps {
  /** Names the controls: "Move the {name}", "Resize the {name}". */
  name: string;
  initialSize: PanelSize;
  resetKey: string;
  offset: PanelOffset;
  onOffset: (offset: PanelOffset) => void;
  header: ReactNode;
  children: ReactNode;
  footer?: ReactNode;
}

const MIN = { width: 260, height: 180 };
const EXPANDED = { width: 640, height: 520 };

/** Follows the pointer from a press on `target` until release. */
function drag(event: ReactPointerEvent, onMove: (dx: number, dy: number) => void): void {
  event.preventDefault();
  const startX = event.clientX;
  const startY = event.clientY;
  const move = (e: PointerEvent) => onMove(e.clientX - startX, e.clientY - startY);
  const up = () => {
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
}

export function FloatingPanel({ name, initialSize, resetKey, offset, onOffset, header, children, footer }: FloatingPanelProps) {
  const [size, setSize] = useState<PanelSize>(initialSize);
  const [expanded, setExpanded] = useState(false);
  useOnChange(resetKey, () => {
    setSize(initialSize);
    setExpanded(false);
    onOffset({ x: 0, y: 0 });
  });

  const shown = expanded ? { width: Math.max(size.width, EXPANDED.width), height: Math.max(size.height, EXPANDED.height) } : size;
  const control = "rounded p-1 text-muted-foreground hover:bg-accent hover:text-foreground";
  return (
    <div data-testid="floating-panel" className="relative flex flex-col" style={{ width: shown.width, height: shown.height, maxWidth: "calc(100vw - 16px)" }}>
      <div className="flex items-center gap-1 border-b border-border pb-1">
        <button
          type="button"
          aria-label={"Move the " + name}
          title={"Move the " + name}
          className={cn(control, "cursor-move")}
          onPointerDown={(event) => {
            const start = offset;
            drag(event, (dx, dy) => onOffset({ x: start.x + dx, y: start.y + dy }));
          }}
        >
          <Move className="size-3.5" />
        </button>
        <div className="flex min-w-0 flex-1 items-center gap-1">{header}</div>
        <button
          type="button"
          aria-label={(expanded ? "Shrink the " : "Expand the ") + name}
          title={(expanded ? "Shrink the " : "Expand the ") + name}
          aria-pressed={expanded}
          className={control}
          onClick={() => setExpanded(!expanded)}
        >
          {expanded ? <Minimize2 className="size-3.5" /> : <Maximize2 className="size-3.5" />}
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto py-2">{children}</div>
      {footer && <div className="flex items-center gap-1 border-t border-border pt-1">{footer}</div>}
      <button
        type="button"
        aria-label={"Resize the " + name}
        title={"Resize the " + name}
        className="absolute right-0.5 bottom-0.5 cursor-se-resize text-faint"
        onPointerDown={(event) => {
          const start = shown;
          setExpanded(false);
          drag(event, (dx, dy) => setSize({ width: Math.max(MIN.width, start.width + dx), height: Math.max(MIN.height, start.height + dy) }));
        }}
      >
        <Grip className="size-3" />
      </button>
    </div>
  );
}
