// A panel that floats over the page inside its host (the reader's selection
// popover): moved by a handle, switched between its start size and a larger
// one, resized by a grip. The host keeps the offset (so it can put the panel
// back when it shows something else); the panel keeps its own size. A new
// reset key puts both back to the start. Every control is labelled with the
// panel's name ("Move translation panel").
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { GripHorizontal, Maximize2, Minimize2 } from "lucide-react";
import { cn } from "./cn";

export interface PanelOffset {
  x: number;
  y: number;
}

export interface PanelSize {
  width: number;
  height: number;
}

export const NO_OFFSET: PanelOffset = { x: 0, y: 0 };

const MIN_SIZE: PanelSize = { width: 240, height: 180 };
const EXPANDED_GROWTH = 1.75;

export interface FloatingPanelOptions {
  /** Lower case, as it reads inside a label: "translation panel". */
  name: string;
  initialSize: PanelSize;
  /** A change puts the panel back to its start size and place. */
  resetKey: unknown;
  offset: PanelOffset;
  onOffset: (offset: PanelOffset) => void;
}

export interface FloatingPanel {
  size: PanelSize;
  expanded: boolean;
  toggleExpanded: () => void;
  startMove: (event: ReactPointerEvent) => void;
  startResize: (event: ReactPointerEvent) => void;
}

/** Follows one pointer from `event` until it is released, calling `onDelta`
 * with the distance moved so far. */
function followPointer(event: ReactPointerEvent, onDelta: (dx: number, dy: number) => void) {
  event.preventDefault();
  event.stopPropagation();
  const target = event.currentTarget as HTMLElement;
  const startX = event.clientX;
  const startY = event.clientY;
  target.setPointerCapture?.(event.pointerId);
  const move = (e: PointerEvent) => onDelta(e.clientX - startX, e.clientY - startY);
  const end = () => {
    target.removeEventListener("pointermove", move);
    target.removeEventListener("pointerup", end);
    target.removeEventListener("pointercancel", end);
  };
  target.addEventListener("pointermove", move);
  target.addEventListener("pointerup", end);
  target.addEventListener("pointercancel", end);
}

export function useFloatingPanel({ initialSize, resetKey, offset, onOffset }: FloatingPanelOptions): FloatingPanel {
  const [size, setSize] = useState(initialSize);
  const [expanded, setExpanded] = useState(false);
  const latest = useRef({ offset, onOffset, size });
  latest.current = { offset, onOffset, size };

  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    setSize(initialSize);
    setExpanded(false);
    latest.current.onOffset(NO_OFFSET);
    // Only the key puts the panel back; a new size object alone does not.
  }, [resetKey]);

  return {
    size,
    expanded,
    toggleExpanded: () => {
      setExpanded(!expanded);
      setSize(
        expanded
          ? initialSize
          : { width: Math.round(initialSize.width * EXPANDED_GROWTH), height: Math.round(initialSize.height * EXPANDED_GROWTH) },
      );
    },
    startMove: (event) => {
      const start = latest.current.offset;
      followPointer(event, (dx, dy) => latest.current.onOffset({ x: start.x + dx, y: start.y + dy }));
    },
    startResize: (event) => {
      const start = latest.current.size;
      followPointer(event, (dx, dy) =>
        setSize({ width: Math.max(MIN_SIZE.width, start.width + dx), height: Math.max(MIN_SIZE.height, start.height + dy) }),
      );
    },
  };
}

const CONTROL = "inline-flex size-6 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground";

/** The move handle and the size toggle, for the panel's header. */
export function FloatingPanelControls({ panel, name }: { panel: FloatingPanel; name: string }) {
  return (
    <>
      <button type="button" tabIndex={-1} aria-label={`Move ${name}`} title={`Move ${name}`} onPointerDown={panel.startMove} className={cn(CONTROL, "cursor-grab touch-none")}>
        <GripHorizontal className="size-3.5" />
      </button>
      <button
        type="button"
        tabIndex={-1}
        aria-label={panel.expanded ? `Shrink ${name}` : `Expand ${name}`}
        title={panel.expanded ? `Shrink ${name}` : `Expand ${name}`}
        aria-pressed={panel.expanded}
        onClick={panel.toggleExpanded}
        className={CONTROL}
      >
        {panel.expanded ? <Minimize2 className="size-3.5" /> : <Maximize2 className="size-3.5" />}
      </button>
    </>
  );
}

/** The resize grip in the panel's lower right corner. */
export function FloatingPanelGrip({ panel, name }: { panel: FloatingPanel; name: string }) {
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-label={`Resize ${name}`}
      title={`Resize ${name}`}
      onPointerDown={panel.startResize}
      className="absolute right-0 bottom-0 size-3.5 cursor-nwse-resize touch-none rounded-br-lg bg-[linear-gradient(135deg,transparent_50%,var(--color-border)_50%)]"
    />
  );
}

export interface FloatingPanelProps extends FloatingPanelOptions {
  header: ReactNode;
  children: ReactNode;
  footer?: ReactNode;
}

/** A whole panel: the controls and `header` on top, `children` scrolling
 * below, an optional `footer`, and the grip. */
export function FloatingPanel({ header, children, footer, ...options }: FloatingPanelProps) {
  const panel = useFloatingPanel(options);
  return (
    <div
      data-testid="floating-panel"
      className="relative flex flex-col"
      style={{ width: panel.size.width, height: panel.size.height, maxWidth: "calc(100vw - 16px)" }}
    >
      <div className="flex items-center gap-1 border-b border-border pb-1">
        <FloatingPanelControls panel={panel} name={options.name} />
        <div className="flex min-w-0 flex-1 items-center gap-1">{header}</div>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto py-2">{children}</div>
      {footer && <div className="flex items-center gap-1 border-t border-border pt-1">{footer}</div>}
      <FloatingPanelGrip panel={panel} name={options.name} />
    </div>
  );
}
