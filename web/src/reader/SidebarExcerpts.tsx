// The Excerpts tab of the reader sidebar: one row per excerpt of the
// document, the selected one marked; choosing a row hands its card on.
//
// Only the rows near the view are in the page: a book read for years holds
// thousands of excerpts, and drawing every row held the reader each time the
// tab opened or a card changed. Rows are one or two lines, measured as they
// are drawn; the row holding the keyboard focus stays mounted while the
// list scrolls away from it.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo, useRef } from "react";
import type { Card } from "../ipc";
import { cn } from "../ui/cn";
import { useKeptFocusRow } from "../ui/kept_focus_row";

// A row of one line and its padding, the first guess until it is measured.
const ROW_HEIGHT = 32;

/** A card's line in the excerpt list: its title, else its excerpt. */
function cardLine(card: Card): string {
  const text = (card.displayTitle ?? card.excerptText ?? card.noteMd ?? "").replace(/\s+/g, " ").trim();
  return text || (card.excerptImage ? "Image excerpt" : "Card");
}

export interface SidebarExcerptsProps {
  cards: Card[];
  selectedCardId: string | null;
  onCard: (card: Card) => void;
}

export function SidebarExcerpts({ cards, selectedCardId, onCard }: SidebarExcerptsProps) {
  const excerpts = useMemo(() => cards.filter((card) => !card.isGroup), [cards]);
  const scroller = useRef<HTMLDivElement>(null);
  const kept = useKeptFocusRow();
  const virtualizer = useVirtualizer({
    count: excerpts.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    getItemKey: (index) => excerpts[index]!.id,
    rangeExtractor: kept.rangeExtractor,
    overscan: 8,
  });
  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto p-1" role="tabpanel" aria-label="Excerpts" onFocus={kept.onFocus} onBlur={kept.onBlur}>
      <ul className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const card = excerpts[item.index]!;
          const selected = card.id === selectedCardId;
          return (
            <li key={item.key} data-index={item.index} ref={virtualizer.measureElement} className="absolute left-0 w-full" style={{ top: item.start }}>
              <button
                type="button"
                onClick={() => onCard(card)}
                aria-current={selected ? "true" : undefined}
                className={cn("flex w-full items-start gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent", selected && "bg-accent")}
              >
                <span className="mt-1 size-2.5 shrink-0 rounded-full" style={{ background: `var(--marker-${card.color})` }} />
                <span className="line-clamp-2">{cardLine(card)}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
