// The popover that follows a settled selection (or a drawn region) in either
// reader: five marker swatches, "Excerpt" and "+ note", with keys, and for a
// selection with text the panels that replace them (explanation,
// translation) and reading it aloud. It never takes the focus and a press inside it leaves the
// book's selection alone.
import { Headphones, Languages, Sparkles } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { WINDOW_EVENTS } from "../lib/window_events";
import { ExplainPanel } from "../assistant/ExplainPanel";
import { isInteractiveTarget } from "../lib/keys";
import { POPOVER_PART_ATTRIBUTE, TranslationPanel } from "../translation/TranslationPanel";
import { NO_OFFSET, type PanelOffset } from "../ui/floating_panel";
import { cn } from "../ui/cn";
import type { CaptureChoice } from "./capture";
import { MARKER_COLORS, type MarkerColor } from "../cards/markers";
import { excerptHintSeen, markerOfDigit } from "./markers";
import type { ScreenPoint } from "../lib/screen_point";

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
  defaultColor: MarkerColor;
  /** The document's title, handed to the explanation. */
  source?: string | null;
  onCapture: (choice: CaptureChoice) => void;
  onDismiss: () => void;
  /** Reads the selection aloud (key L); none where nothing can speak. */
  onReadAloud?: () => void;
}

/** The panel shown in place of the excerpt actions. */
type PopoverPanel = "explain" | "translate" | null;

export function SelectionPopover({
  point,
  text,
  defaultColor,
  source = null,
  onCapture,
  onDismiss,
  onReadAloud,
}: SelectionPopoverProps) {
  const [color, setColor] = useState<MarkerColor>(defaultColor);
  const [showHint] = useState(() => !excerptHintSeen());
  const box = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(point.y + OFFSET_Y);
  const [panel, setPanel] = useState<PopoverPanel>(null);
  const [panelOffset, setPanelOffset] = useState<PanelOffset>(NO_OFFSET);
  const hasText = text.trim() !== "";
  const latest = useRef({ color, onCapture, onDismiss, panel, hasText, onReadAloud });
  latest.current = { color, onCapture, onDismiss, panel, hasText, onReadAloud };

  useEffect(() => {
    // The panels open only over a selection with text, one at a time.
    const openPanel = (which: Exclude<PopoverPanel, null>): boolean => {
      if (latest.current.panel !== null || !latest.current.hasText) return false;
      setPanel(which);
      return true;
    };
    const act = ({ key, shift }: SelectionShortcut): boolean => {
      const { color: current, onCapture: capture, panel: shown } = latest.current;
      // While a panel is open its own controls act, not the capture keys.
      if (shown !== null) return false;
      if (key === "e") return openPanel("explain");
      if (key === "Enter") {
        capture({ color: current, openEditor: shift });
        return true;
      }
      if ((key === "l" || key === "L") && latest.current.hasText && latest.current.onReadAloud) {
        latest.current.onReadAloud();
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
      if (isInteractiveTarget(event.target) || event.ctrlKey || event.metaKey) return;
      if (event.code === "KeyT" && openPanel("translate")) {
        event.preventDefault();
        event.stopImmediatePropagation();
        return;
      }
      if (event.altKey) return;
      // Digits are read by their physical key so Shift+3 still means 3.
      const digit = /^Digit([1-5])$/.exec(event.code)?.[1];
      const letter = event.shiftKey ? "" : event.code === "KeyL" ? "l" : event.code === "KeyE" ? "e" : "";
      const key = event.key === "Enter" ? "Enter" : letter || (digit ?? "");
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
    const onTranslate = () => void openPanel("translate");
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Element;
      if (target.closest?.(`[${POPOVER_PART_ATTRIBUTE}]`)) return;
      if (box.current && !box.current.contains(target)) latest.current.onDismiss();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener(WINDOW_EVENTS.selectionShortcut, onShortcut, true);
    window.addEventListener(WINDOW_EVENTS.translateSelection, onTranslate);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener(WINDOW_EVENTS.selectionShortcut, onShortcut, true);
      window.removeEventListener(WINDOW_EVENTS.translateSelection, onTranslate);
      document.removeEventListener("pointerdown", onPointer, true);
    };
  }, []);

  // Below the point, but never past the window's bottom edge.
  useLayoutEffect(() => {
    const height = box.current?.offsetHeight ?? 0;
    setTop(Math.max(8, Math.min(point.y + OFFSET_Y, window.innerHeight - height - 8)));
  }, [point.y, showHint, panel]);

  const backToActions = () => {
    setPanel(null);
    setPanelOffset(NO_OFFSET);
  };

  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label="Excerpt actions"
      data-testid="selection-popover"
      onMouseDown={(event) => event.preventDefault()}
      className="fixed z-50 flex -translate-x-1/2 flex-col gap-1.5 rounded-lg border border-border bg-popover p-1.5 text-popover-foreground shadow-lg"
      style={{ left: point.x + panelOffset.x, top: top + panelOffset.y }}
    >
      {panel === "explain" && (
        <ExplainPanel
          text={text}
          source={source}
          markerColor={color}
          offset={panelOffset}
          onOffset={setPanelOffset}
          onBack={backToActions}
          onExcerpt={(marker, withNote, noteMd) => onCapture({ color: marker, openEditor: withNote, noteMd })}
        />
      )}
      {panel === "translate" && (
        <TranslationPanel
          text={text}
          markerColor={color}
          offset={panelOffset}
          onOffset={setPanelOffset}
          onBack={backToActions}
          onExcerpt={(marker, openCard, noteMd) => onCapture({ color: marker, openEditor: openCard, noteMd })}
        />
      )}
      {showHint && panel === null && <p className="px-1 text-xs text-muted-foreground">{HINT}</p>}
      <div className={cn("flex items-center gap-1", panel !== null && "hidden")}>
        {MARKER_COLORS.map((marker) => (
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
        {hasText && (
          <button
            type="button"
            tabIndex={-1}
            aria-label="Explain selection"
            title="Explain selection (E)"
            onClick={() => setPanel("explain")}
            className="flex items-center gap-1 rounded-md px-2 py-1 text-sm hover:bg-accent"
          >
            <Sparkles className="size-3.5" /> Explain <span className="text-xs text-muted-foreground">E</span>
          </button>
        )}
        {hasText && (
          <button
            type="button"
            tabIndex={-1}
            aria-label="Translate selection"
            title="Translate selection (T)"
            onClick={() => setPanel("translate")}
            className="inline-flex items-center gap-1 rounded-md px-2 py-1 text-sm hover:bg-accent"
          >
            <Languages className="size-4" />
            <span className="text-xs text-muted-foreground">T</span>
          </button>
        )}
        {hasText && onReadAloud && (
          <button
            type="button"
            tabIndex={-1}
            aria-label="Read selection aloud"
            title="Read selection aloud (L)"
            onClick={onReadAloud}
            className="rounded-md p-1.5 text-muted-foreground hover:bg-accent hover:text-foreground"
          >
            <Headphones className="size-4" />
          </button>
        )}
      </div>
    </div>,
    document.body,
  );
}
