// The notebook outline: the canvas's cards as an indented tree list that
// floats over the map, with a find field and keyboard editing of the tree.
// The canvas owns every change: the panel only asks through its callbacks
// (which run the canvas's history steps) and follows the card list it is
// given.
import { useVirtualizer } from "@tanstack/react-virtual";
import { BookOpen, ChevronRight, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { cardTitle } from "../cards/card_text";
import { markerColor } from "../cards/markers";
import type { Card } from "../ipc/records";
import { cn } from "../ui/cn";
import { outlineKeyAction } from "./outline_keys";
import { buildOutlineIndex, findRange, flattenOutline, normalizeFind, type OutlineRow } from "./outline_rows";

export interface OutlinePanelProps {
  cards: readonly Card[];
  selectedCardId: string | null;
  /** Put the keyboard focus on this card's row; `onFocusHandled` then lets
   * the owner clear the request. */
  focusCardId: string | null;
  onFocusHandled?: () => void;
  /** The history is running a step: moves, indents, outdents and deletes wait. */
  busy: boolean;
  onSelect: (card: Card) => void;
  onOpenSource: (card: Card) => void;
  /** Double-click on a group: show only its branch. */
  onFocusBranch: (card: Card) => void;
  onToggleCollapse: (card: Card) => void;
  onMove: (card: Card, delta: -1 | 1) => void;
  onIndent: (card: Card) => void;
  onOutdent: (card: Card) => void;
  onDelete: (card: Card) => void;
  onClose: () => void;
}

const ROW_HEIGHT = 30;

export function OutlinePanel(props: OutlinePanelProps) {
  const { cards, selectedCardId, focusCardId, busy } = props;
  const [find, setFind] = useState("");
  const index = useMemo(() => buildOutlineIndex(cards), [cards]);
  const rows = useMemo(() => flattenOutline(index, find), [index, find]);
  const findActive = normalizeFind(find) !== "";
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 10,
  });

  const rowIndexOf = (cardId: string | null) => (cardId === null ? -1 : rows.findIndex((row) => row.card.id === cardId));
  const focusRow = (cardId: string) => {
    requestAnimationFrame(() => {
      const rows = scroller.current?.querySelectorAll<HTMLElement>("[data-outline-card]") ?? [];
      Array.from(rows).find((row) => row.dataset.outlineCard === cardId)?.focus();
    });
  };

  // The selected card's row stays in view, whoever selected it.
  useEffect(() => {
    const at = rowIndexOf(selectedCardId);
    if (at >= 0) virtualizer.scrollToIndex(at, { align: "auto" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedCardId]);

  useEffect(() => {
    if (focusCardId === null) return;
    const at = rowIndexOf(focusCardId);
    if (at < 0) return;
    virtualizer.scrollToIndex(at, { align: "auto" });
    focusRow(focusCardId);
    props.onFocusHandled?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusCardId, rows]);

  const goTo = (target: number) => {
    if (rows.length === 0) return;
    const at = Math.min(rows.length - 1, Math.max(0, target));
    const card = rows[at]!.card;
    virtualizer.scrollToIndex(at, { align: "auto" });
    props.onSelect(card);
    focusRow(card.id);
  };

  const onRowKeyDown = (event: KeyboardEvent, row: OutlineRow, at: number) => {
    const action = outlineKeyAction(event, rows, at, findActive, busy);
    // Keys of the tree are the outline's own, never the canvas's shortcuts.
    if (action.kind !== "none" || event.key === "Tab") {
      event.preventDefault();
      event.stopPropagation();
    }
    switch (action.kind) {
      case "go":
        return goTo(action.index);
      case "move":
        return props.onMove(row.card, action.delta);
      case "indent":
        return props.onIndent(row.card);
      case "outdent":
        return props.onOutdent(row.card);
      case "toggle":
        return props.onToggleCollapse(row.card);
      case "delete":
        return props.onDelete(row.card);
      case "select":
        return props.onSelect(row.card);
    }
  };

  return (
    <section
      aria-label="Notebook outline"
      className="flex w-[288px] flex-col overflow-hidden rounded-lg border border-border bg-popover text-popover-foreground shadow-lg"
      style={{ height: "min(68vh, 620px)" }}
    >
      <header className="flex items-center gap-2 border-b border-border px-3 py-2">
        <h2 className="text-sm font-semibold">Outline</h2>
        <span className="text-xs text-muted-foreground">{cards.length}</span>
        <button
          type="button"
          aria-label="Close outline"
          title="Close outline"
          className="ml-auto rounded p-1 text-muted-foreground hover:bg-accent hover:text-foreground"
          onClick={props.onClose}
        >
          <X className="size-4" />
        </button>
      </header>
      <div className="border-b border-border p-2">
        <input
          type="search"
          aria-label="Find in outline"
          placeholder="Find in outline"
          value={find}
          className="h-7 w-full rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:border-ring"
          onChange={(event) => setFind(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Escape") return;
            event.preventDefault();
            event.stopPropagation();
            if (find !== "") setFind("");
            else props.onClose();
          }}
        />
      </div>
      <div ref={scroller} className="relative min-h-0 flex-1 overflow-y-auto" data-testid="outline-scroller">
        {rows.length === 0 ? (
          <p className="p-4 text-center text-sm text-muted-foreground">{cards.length === 0 ? "No cards yet" : "No matching cards"}</p>
        ) : (
          <div role="tree" aria-label="Outline" className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((item) => {
              const row = rows[item.index]!;
              return (
                <OutlineRowView
                  key={row.card.id}
                  row={row}
                  top={item.start}
                  find={find}
                  findActive={findActive}
                  selected={row.card.id === selectedCardId}
                  tabbable={row.card.id === selectedCardId || (item.index === 0 && rowIndexOf(selectedCardId) < 0)}
                  onKeyDown={(event) => onRowKeyDown(event, row, item.index)}
                  onClick={() => goTo(item.index)}
                  onDoubleClick={() => {
                    if (row.card.isGroup) props.onFocusBranch(row.card);
                    else if (row.card.documentId) props.onOpenSource(row.card);
                  }}
                  onToggle={() => props.onToggleCollapse(row.card)}
                />
              );
            })}
          </div>
        )}
      </div>
      <footer className="border-t border-border px-3 py-1.5 text-[10px] text-muted-foreground">
        Arrows navigate - Alt+Up/Down reorder - Tab/Shift+Tab change level
      </footer>
    </section>
  );
}

function OutlineRowView({
  row,
  top,
  find,
  findActive,
  selected,
  tabbable,
  onKeyDown,
  onClick,
  onDoubleClick,
  onToggle,
}: {
  row: OutlineRow;
  top: number;
  find: string;
  findActive: boolean;
  selected: boolean;
  tabbable: boolean;
  onKeyDown: (event: KeyboardEvent) => void;
  onClick: () => void;
  onDoubleClick: () => void;
  onToggle: () => void;
}) {
  const { card, depth, hasChildren } = row;
  const expanded = findActive || !card.collapsed;
  const title = cardTitle(card);
  return (
    <div role="none" className="absolute left-0 flex w-full items-center pr-1" style={{ top, height: 28, paddingLeft: 4 + 14 * depth }}>
      {hasChildren ? (
        <button
          type="button"
          tabIndex={-1}
          aria-label={expanded ? "Collapse card" : "Expand card"}
          title={expanded ? "Collapse card" : "Expand card"}
          disabled={findActive}
          className="flex size-5 shrink-0 items-center justify-center rounded text-muted-foreground hover:bg-accent disabled:opacity-40"
          onClick={onToggle}
        >
          <ChevronRight className={cn("size-3.5 transition-transform", expanded && "rotate-90")} />
        </button>
      ) : (
        <span className="size-5 shrink-0" />
      )}
      <button
        type="button"
        role="treeitem"
        aria-level={depth + 1}
        aria-selected={selected}
        aria-expanded={hasChildren ? expanded : undefined}
        data-outline-card={card.id}
        tabIndex={tabbable ? 0 : -1}
        className={cn(
          "flex h-7 min-w-0 flex-1 items-center gap-1.5 rounded-md px-1.5 text-left text-[13px] outline-none",
          selected ? "bg-accent text-accent-foreground" : "hover:bg-muted",
          "focus-visible:ring-2 focus-visible:ring-ring/50",
        )}
        onKeyDown={onKeyDown}
        onClick={onClick}
        onDoubleClick={onDoubleClick}
      >
        <span className="size-2 shrink-0 rounded-full" style={{ backgroundColor: markerColor(card.color) }} />
        <span className="min-w-0 flex-1 truncate">
          <Highlighted text={title} find={find} />
        </span>
        {card.documentId && <BookOpen className="size-3 shrink-0 text-muted-foreground" aria-label="From a source" />}
      </button>
    </div>
  );
}

function Highlighted({ text, find }: { text: string; find: string }) {
  const range = findRange(text, find);
  if (!range) return <>{text}</>;
  return (
    <>
      {text.slice(0, range[0])}
      <mark className="rounded-sm bg-highlight-yellow text-inherit">{text.slice(range[0], range[1])}</mark>
      {text.slice(range[1])}
    </>
  );
}
