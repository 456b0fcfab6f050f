// The notebook's excerpts as a plain list in reading order: what was
// captured where, with its note and tags, sectioned by source when the
// notebook has more than one document. Clicking an entry hands the card to
// the owner.
//
// Only the entries near the view are in the page (a notebook may hold tens
// of thousands): heads and entries are one list of rows of measured height,
// and the head of the section at the top of the view is kept in the range
// and pinned there.
import { useQuery } from "@tanstack/react-query";
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { Highlighter } from "lucide-react";
import { useCallback, useLayoutEffect, useMemo, useRef, type CSSProperties } from "react";
import { clampedLines } from "../cards/line_clamp";
import { markdownPreview } from "../cards/markdown";
import { previewText } from "../cards/preview_text";
import { markerColor } from "../cards/markers";
import { queries } from "../ipc/queries";
import type { Card, CardTag } from "../ipc/records";
import { convertFileSrc } from "../ipc/runtime";
import { cn } from "../ui/cn";
import { excerptLocation, excerptSections, type ExcerptSection, type ExcerptSource } from "./excerpt_order";

export interface ExcerptListProps {
  cards: readonly Card[];
  cardTags: readonly CardTag[];
  documents?: readonly ExcerptSource[];
  selectedCardId?: string | null;
  onCardClick: (card: Card) => void;
}

type ListRow = { kind: "head"; section: ExcerptSection } | { kind: "entry"; card: Card; above: number; below: number };

// First guesses until a row is measured.
const HEAD_HEIGHT = 30;
const ENTRY_HEIGHT = 96;
// Room around a section's entries, and between two of them.
const SECTION_PADDING = 12;
const ENTRY_GAP = 8;

function listRows(sections: readonly ExcerptSection[]): ListRow[] {
  const rows: ListRow[] = [];
  for (const section of sections) {
    if (section.title) rows.push({ kind: "head", section });
    section.cards.forEach((card, i) => {
      const last = i === section.cards.length - 1;
      rows.push({ kind: "entry", card, above: i === 0 ? SECTION_PADDING : 0, below: last ? SECTION_PADDING : ENTRY_GAP });
    });
  }
  return rows;
}

export function ExcerptList({ cards, cardTags, documents, selectedCardId, onCardClick }: ExcerptListProps) {
  const sections = useMemo(() => excerptSections(cards, documents), [cards, documents]);
  const rows = useMemo(() => listRows(sections), [sections]);
  const tagsByCard = useMemo(() => {
    const index = new Map<string, string[]>();
    for (const pair of cardTags) {
      let names = index.get(pair.cardId);
      if (!names) index.set(pair.cardId, (names = []));
      names.push(pair.name);
    }
    return index;
  }, [cardTags]);
  const imagesDir = useQuery(queries.dataPaths()).data?.imagesDir ?? null;
  const scroller = useRef<HTMLDivElement>(null);

  const headIndexes = useMemo(() => rows.flatMap((row, index) => (row.kind === "head" ? [index] : [])), [rows]);
  const pinned = useRef(-1);
  const rangeExtractor = useCallback(
    (range: Range) => {
      let head = -1;
      for (const index of headIndexes) {
        if (index > range.startIndex) break;
        head = index;
      }
      pinned.current = head;
      const shown = defaultRangeExtractor(range);
      return head === -1 || shown.includes(head) ? shown : [head, ...shown];
    },
    [headIndexes],
  );
  // The same functions while the rows stay: the virtualiser lays every row
  // out again when its key function changes.
  const estimateSize = useCallback((index: number) => (rows[index]!.kind === "head" ? HEAD_HEIGHT : ENTRY_HEIGHT), [rows]);
  const getItemKey = useCallback(
    (index: number) => {
      const row = rows[index]!;
      return row.kind === "head" ? "head:" + row.section.key : row.card.id;
    },
    [rows],
  );
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize,
    getItemKey,
    rangeExtractor,
    overscan: 6,
  });

  // Each mounted row is measured after every render; the virtualiser keeps
  // watching it for later changes of size.
  const layer = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    for (const row of layer.current?.children ?? []) virtualizer.measureElement(row);
  });

  if (sections.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center text-sm text-muted-foreground">
        <Highlighter className="size-5 text-faint" aria-hidden />
        <p>Select text in the document to create your first excerpt</p>
      </div>
    );
  }
  return (
    <div ref={scroller} className="h-full overflow-y-auto" data-testid="excerpt-list">
      <div ref={layer} className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index]!;
          if (row.kind === "head") {
            const stuck = item.index === pinned.current;
            return (
              <SectionHead
                key={item.key}
                index={item.index}
                section={row.section}
                style={stuck ? { position: "sticky", top: 0 } : { position: "absolute", top: 0, transform: `translateY(${item.start}px)` }}
              />
            );
          }
          return (
            <div
              key={item.key}
              data-index={item.index}
              className="absolute top-0 left-0 w-full px-3"
              style={{ transform: `translateY(${item.start}px)`, paddingTop: row.above, paddingBottom: row.below }}
            >
              <ExcerptEntry
                card={row.card}
                tagNames={tagsByCard.get(row.card.id) ?? []}
                imagesDir={imagesDir}
                selected={row.card.id === selectedCardId}
                onClick={onCardClick}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
}

function SectionHead({
  index,
  section,
  style,
}: {
  index: number;
  section: ExcerptSection;
  style: CSSProperties;
}) {
  return (
    <h3
      data-index={index}
      aria-label={section.title}
      className="left-0 z-10 flex w-full items-center gap-2 border-b border-border bg-background/95 px-3 py-1.5 text-xs font-semibold backdrop-blur"
      style={style}
    >
      <span className="min-w-0 truncate">{section.title}</span>
      <span className="shrink-0 font-normal text-muted-foreground">{section.cards.length}</span>
    </h3>
  );
}

function ExcerptEntry({
  card,
  tagNames,
  imagesDir,
  selected,
  onClick,
}: {
  card: Card;
  tagNames: readonly string[];
  imagesDir: string | null;
  selected: boolean;
  onClick: (card: Card) => void;
}) {
  const title = card.displayTitle?.trim();
  const note = markdownPreview(card.noteMd);
  return (
    <button
      type="button"
      data-testid="excerpt-entry"
      data-card-id={card.id}
      aria-pressed={selected}
      className={cn(
        "flex w-full min-w-0 flex-col gap-1 rounded-md border border-l-[3px] px-3 py-2 text-left text-sm wrap-anywhere transition-colors",
        selected ? "border-primary bg-accent" : "border-border bg-card hover:bg-muted",
      )}
      style={{ borderLeftColor: markerColor(card.color) }}
      onClick={() => onClick(card)}
    >
      {title && <span className="truncate font-semibold">{title}</span>}
      {card.excerptImage && imagesDir && (
        <img
          src={convertFileSrc(imagesDir + "/" + card.excerptImage)}
          alt="Area excerpt"
          loading="lazy"
          className="max-h-[112px] self-start rounded object-contain"
        />
      )}
      {card.excerptText && (
        <span className="font-serif" style={clampedLines(3)}>
          {previewText(card.excerptText)}
        </span>
      )}
      {note && (
        <span className="text-xs text-muted-foreground" style={clampedLines(2)}>
          {note}
        </span>
      )}
      <span className="flex min-w-0 flex-wrap items-center gap-1.5 font-mono text-[10px] text-muted-foreground">
        <span>{excerptLocation(card)}</span>
        {tagNames.map((name, index) => (
          <span key={index} className="max-w-full truncate rounded bg-muted px-1">
            {"#" + name}
          </span>
        ))}
      </span>
    </button>
  );
}
