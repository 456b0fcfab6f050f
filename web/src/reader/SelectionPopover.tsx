// The popover that follows a settled selection (or a drawn region) in either
// reader: five marker swatches, "Excerpt" and "+ note", with keys, and
// "Explain selection" (E), which shows the explanation panel in its place.
// It never takes the focus and a press inside it leaves the book's
// selection alone.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Sparkles } from "lucide-react";
import { ExplainPanel } from "../assistant/ExplainPanel";
import type { PanelOffset } from "./FloatingPanel";
import { createPortal } from "react-dom";
import { isInteractiveTarget } from "../lib/keys";
import { cn } from "../ui/cn";
import type { CaptureChoice } from "./capture";
import { excerptHintSeen, markerOfDigit, MARKERS, type Marker } from "./markers";
import type { ScreenPoint } from "../workspace/reader_contract";

/** The window event an e-book frame sends for the popover's keys. */
export const SELECTION_SHORTCUT_EVENT = "stackmere:selection-shortcut";

export interface SelectionShortcut {
  key: string;
  shift: boolean;
}

const HINT = "This creates a card — find it on your map";
const OFFSET_Y = 10;

export interface SelectionPopoverProps {
  point: ScreenPoint;
  /** The selection's text; for a region its own text, possibly empty. */
  text: string;
  defaultColor: Marker;
  /** The document's title, handed to the explanation. */
  source?: string | null;
  onCapture: (choice: CaptureChoice) => void;
  onDismiss: () => void;
}

export function SelectionPopover({ point, text, defaultColor, source = null, onCapture, onDismiss }: SelectionPopoverProps) {
  const [color, setColor] = useState<Marker>(defaultColor);
  const [explaining, setExplaining] = useState(false);
  const [offset, setOffset] = useState<PanelOffset>({ x: 0, y: 0 });
  const canExplain = text.trim() !== "";
  const [showHint] = useState(() => !excerptHintSeen());
  const box = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(point.y + OFFSET_Y);
  const latest = useRef({ color, onCapture, onDismiss, explaining, canExplain });
  latest.current = { color, onCapture, onDismiss, explaining, canExplain };

  useEffect(() => {
    const act = ({ key, shift }: SelectionShortcut): boolean => {
      const { color: current, onCapture: capture } = latest.current;
      if (key === "e") {
        if (latest.current.explaining || !latest.current.canExplain) return false;
        setExplaining(true);
        return true;
      }
      if (key === "Enter") {
        capture({ color: current, openEditor: shift });
        return true;
      }
      const marker = markerOfDigit(key);
      if (marker) {
        capture({ color: marker, openEditor: shift });
        return true;
      }
      return false;
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        latest.current.onDismiss();
        return;
      }
      if (isInteractiveTarget(event.target) || event.ctrlKey || event.metaKey || event.altKey) return;
      // Digits are read by their physical key so Shift+3 still means 3.
      const digit = /^Digit([1-5])$/.exec(event.code)?.[1];
      const key = event.key === "Enter" ? "Enter" : event.code === "KeyE" && !event.shiftKey ? "e" : (digit ?? "");
      if (act({ key, shift: event.shiftKey })) {
        // While the popover is open its digits win over every other listener.
        event.preventDefault();
        event.stopImmediatePropagation();
      }
    };
    const onShortcut = (event: Event) => {
      const detail = (event as CustomEvent<SelectionShortcut>).detail;
      if (detail && act({ key: detail.key, shift: Boolean(detail.shift) })) event.stopImmediatePropagation();
    };
    const onPointer = (event: PointerEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) latest.current.onDismiss();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener(SELECTION_SHORTCUT_EVENT, onShortcut, true);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener(SELECTION_SHORTCUT_EVENT, onShortcut, true);
      document.removeEventListener("pointerdown", onPointer, true);
    };
  }, []);

  // Below the point, but never past the window's bottom edge.
  useLayoutEffect(() => {
    const height = box.current?.offsetHeight ?? 0;
    setTop(Math.max(8, Math.min(point.y + OFFSET_Y, window.innerHeight - height - 8)));
  }, [point.y, showHint, explaining]);

  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label="Excerpt actions"
      data-testid="selection-popover"
      onMouseDown={(event) => event.preventDefault()}
      className="fixed z-50 flex -translate-x-1/2 flex-col gap-1.5 rounded-lg border border-border bg-popover p-1.5 text-popover-foreground shadow-lg"
      style={{ left: point.x + offset.x, top: top + offset.y }}
    >
      {explaining ? (
        <ExplainPanel
          text={text}
          source={source}
          markerColor={color}
          offset={offset}
          onOffset={setOffset}
          onBack={() => {
            setExplaining(false);
            setOffset({ x: 0, y: 0 });
          }}
          onExcerpt={(marker, withNote, noteMd) => onCapture({ color: marker, openEditor: withNote, noteMd })}
        />
      ) : (
        excerptActions()
      )}
    </div>,
    document.body,
  );

  // A plain function, not a component: the actions keep their elements
  // (and the pointer's hover) from one render to the next.
  function excerptActions() {
    return (
      <>
        {showHint && <p className="px-1 text-xs text-muted-foreground">{HINT}</p>}
        <div className="flex items-center gap-1">
          {MARKERS.map((marker) => (
            <button
              key={marker}
              type="button"
              tabIndex={-1}
              aria-label={`${marker} marker`}
              aria-pressed={marker === color}
              onMouseEnter={() => setColor(marker)}
              onClick={() => onCapture({ color: marker })}
              className={cn(
                "size-6 rounded-full border-2 transition-transform hover:scale-110",
                marker === color ? "border-foreground" : "border-transparent",
              )}
              style={{ background: `var(--marker-${marker})` }}
            />
          ))}
          <button
            type="button"
            tabIndex={-1}
            onClick={() => onCapture({ color })}
            className="ml-1 rounded-md px-2 py-1 text-sm font-medium hover:bg-accent"
          >
            Excerpt <span className="text-xs text-muted-foreground">↵</span>
          </button>
          <button
            type="button"
            tabIndex={-1}
            title="Excerpt with a note"
            onClick={() => onCapture({ color, openEditor: true })}
            className="rounded-md px-2 py-1 text-sm hover:bg-accent"
          >
            + note <span className="text-xs text-muted-foreground">⇧↵</span>
          </button>
          {canExplain && (
            <button
              type="button"
              tabIndex={-1}
              aria-label="Explain selection"
              title="Explain selection (E)"
              onClick={() => setExplaining(true)}
              className="flex items-center gap-1 rounded-md px-2 py-1 text-sm hover:bg-accent"
            >
              <Sparkles className="size-3.5" /> Explain <span className="text-xs text-muted-foreground">E</span>
            </button>
          )}
        </div>
      </>
    );
  }
}
