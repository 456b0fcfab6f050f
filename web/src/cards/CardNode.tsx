// A card on the mind map: its marker border, its texts at the density's size,
// the handles that connect it, the collapse button of a card with children,
// the "Show the whole card" button when its text does not fit, and the inline
// title editor. The canvas places it and carries out what it asks for.
import { Handle, Position } from "@xyflow/react";
import { BookOpen, ChevronDown, Maximize2 } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { convertFileSrc } from "../ipc/runtime";
import type { CanvasDensity, Card } from "../ipc/records";
import { cn } from "../ui/cn";
import { TITLE_MAX_LENGTH } from "./card_text";
import { cardNodeContent } from "./card_node_content";
import { clampedLines } from "./line_clamp";
import { markerColor } from "./markers";
import { CARD_NODE_SIZES, MARKER_BORDER } from "./node_sizes";
import { TagChips } from "./TagChips";
import type { ScreenPoint } from "../lib/screen_point";

/** What the inline editor asks for when it closes: a new sibling, a new
 * child, to move the card one level out, or nothing further. */
export type CommitIntent = "sibling" | "child" | "outdent" | "none";

export interface CardNodeProps {
  card: Card;
  density: CanvasDensity;
  hasChildren: boolean;
  imagesDir: string | null;
  isEditing: boolean;
  dimmed: boolean;
  selected: boolean;
  sourceTitle: string | null;
  tagNames: readonly string[];
  onCommitEdit: (card: Card, title: string, intent: CommitIntent) => void;
  onPeek: (card: Card, point: ScreenPoint) => void;
  onToggleCollapse: (card: Card) => void;
}

export function CardNode(props: CardNodeProps) {
  const { card, density, hasChildren, imagesDir, isEditing, dimmed, selected, sourceTitle, tagNames } = props;
  const size = CARD_NODE_SIZES[density];
  const content = cardNodeContent(card, density, imagesDir, sourceTitle, tagNames);
  const bodyRef = useRef<HTMLDivElement>(null);
  const overflows = useOverflow(bodyRef, [density, content.heading?.text, content.note?.text, content.excerpt?.text, content.imagePath, content.sourceTitle, isEditing, tagNames.length]);

  return (
    <div
      data-testid="card-node"
      data-card-id={card.id}
      title="Click to select · double-click to open source"
      className={cn(
        "group relative rounded-lg border bg-card text-card-foreground shadow-sm transition-[opacity,box-shadow]",
        selected ? "border-primary ring-2 ring-primary/40" : "border-border",
        dimmed && !selected && "opacity-30",
      )}
      style={{ width: size.width, height: size.height, borderLeftWidth: MARKER_BORDER, borderLeftColor: markerColor(card.color) }}
    >
      <Handle type="target" position={Position.Left} />
      <div ref={bodyRef} className="flex h-full flex-col gap-1 overflow-hidden text-xs leading-snug" style={{ padding: size.padding }}>
        {content.imagePath && (
          <img
            src={convertFileSrc(content.imagePath)}
            alt="Area excerpt"
            draggable={false}
            className="w-full shrink-0 rounded object-cover object-top"
            style={{ maxHeight: content.imageMaxHeight }}
          />
        )}
        {isEditing ? (
          <InlineTitleEditor card={card} compact={density === "compact"} onCommit={props.onCommitEdit} />
        ) : (
          content.heading && (
            <p className="font-semibold text-[13px]" style={clampedLines(content.heading.lines)}>
              {content.heading.text}
            </p>
          )
        )}
        {content.note && (
          <p className="text-muted-foreground" style={clampedLines(content.note.lines)}>
            {content.note.text}
          </p>
        )}
        {content.excerpt && (
          <p className={cn("font-serif", content.excerpt.muted && "text-muted-foreground")} style={clampedLines(content.excerpt.lines)}>
            {content.excerpt.text}
          </p>
        )}
        {content.untitled && !isEditing && <p className="italic text-faint">Untitled card</p>}
        {content.sourceTitle && (
          <p className="mt-auto flex min-w-0 items-center gap-1 text-[11px] text-muted-foreground">
            <BookOpen className="size-3 shrink-0" aria-hidden />
            <span className="truncate">{content.sourceTitle}</span>
          </p>
        )}
        {content.tagNames.length > 0 && <TagChips names={content.tagNames} className={content.sourceTitle ? undefined : "mt-auto"} />}
      </div>
      {overflows && !isEditing && (
        <button
          type="button"
          aria-label="Show the whole card"
          title="Show the whole card"
          className={cn(
            "nodrag absolute right-1 bottom-1 rounded-md border border-border bg-card p-0.5 text-muted-foreground shadow-xs hover:text-foreground",
            selected ? "opacity-100" : "opacity-0 group-hover:opacity-100 focus-visible:opacity-100",
          )}
          onClick={(event: MouseEvent) => {
            event.stopPropagation();
            props.onPeek(card, { x: event.clientX, y: event.clientY });
          }}
        >
          <Maximize2 className="size-3" />
        </button>
      )}
      {hasChildren && (
        <button
          type="button"
          aria-label={card.collapsed ? "Expand subtree" : "Collapse subtree"}
          title={card.collapsed ? "Expand subtree" : "Collapse subtree"}
          className="nodrag absolute -top-2.5 -right-2.5 flex size-5 items-center justify-center rounded-full border border-border bg-card text-muted-foreground shadow-xs hover:text-foreground"
          onClick={(event) => {
            event.stopPropagation();
            props.onToggleCollapse(card);
          }}
        >
          <ChevronDown className={cn("size-3 transition-transform", card.collapsed && "-rotate-90")} />
        </button>
      )}
      <Handle type="source" position={Position.Right} title="Drag to connect · click to add a child" />
    </div>
  );
}

/** Whether the content box, or any paragraph in it, is taller than the space
 * it shows (by more than a pixel): measured whenever what is shown changes,
 * and once more when the web fonts that were loading at that time have
 * loaded. A card drawn after the fonts are in is measured once, and drawn
 * once. */
function useOverflow(ref: React.RefObject<HTMLElement | null>, deps: readonly unknown[]): boolean {
  const [overflows, setOverflows] = useState(false);
  const [fontLoads, setFontLoads] = useState(0);
  const waitingForFonts = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    const tooTall = (element: Element) => element.scrollHeight > element.clientHeight + 1;
    setOverflows(tooTall(box) || Array.from(box.querySelectorAll("p")).some(tooTall));
    // Measuring lays the text out, which starts loading any web font it
    // needs that is not in yet: the status is read after it.
    const fonts = document.fonts;
    if (fonts && fonts.status !== "loaded" && !waitingForFonts.current) {
      waitingForFonts.current = true;
      fonts.ready.then(
        () => {
          waitingForFonts.current = false;
          if (mounted.current) setFontLoads((n) => n + 1);
        },
        () => {},
      );
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...deps, fontLoads]);
  return overflows;
}

/** The title field of a card being edited on the map. Keys stay out of the
 * canvas; Enter asks for a sibling, Tab for a child, Shift+Tab to outdent,
 * Escape and leaving the field for nothing further. One edit commits once:
 * a blur that follows a commit is not a second commit. */
function InlineTitleEditor({ card, compact, onCommit }: { card: Card; compact: boolean; onCommit: CardNodeProps["onCommitEdit"] }) {
  const [typed, setTyped] = useState(card.displayTitle ?? "");
  const field = useRef<HTMLTextAreaElement>(null);
  const committed = useRef(false);

  // A new edit starts from the stored title, focused and selected.
  useEffect(() => {
    setTyped(card.displayTitle ?? "");
    committed.current = false;
    const frame = requestAnimationFrame(() => {
      field.current?.focus();
      field.current?.select();
    });
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [card.id]);

  // Moving the card one level out keeps the editor open on it: what follows
  // is a fresh commit, but the typed text stays as it is (the card may also
  // be re-parented just after it was made, while the user is typing).
  useEffect(() => {
    committed.current = false;
  }, [card.parentCardId]);

  const commit = (intent: CommitIntent) => {
    if (intent === "none" && committed.current) return;
    committed.current = true;
    onCommit(card, typed, intent);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    event.stopPropagation();
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      commit("sibling");
    } else if (event.key === "Tab") {
      event.preventDefault();
      commit(event.shiftKey ? "outdent" : "child");
    } else if (event.key === "Escape") {
      event.preventDefault();
      commit("none");
    }
  };

  return (
    <textarea
      ref={field}
      aria-label="Card title"
      value={typed}
      maxLength={TITLE_MAX_LENGTH}
      rows={compact ? 1 : 2}
      placeholder="Card title… ↵ sibling · ⇥ child"
      className="nodrag nopan w-full shrink-0 resize-none rounded border border-ring bg-background px-1 py-0.5 text-[13px] font-semibold outline-none"
      onChange={(event) => setTyped(event.target.value)}
      onKeyDown={onKeyDown}
      onKeyUp={(event) => event.stopPropagation()}
      onBlur={() => commit("none")}
    />
  );
}
