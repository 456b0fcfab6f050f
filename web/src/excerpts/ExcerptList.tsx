// The notebook's excerpts as a plain list in reading order: what was
// captured where, with its note and tags, sectioned by source when the
// notebook has more than one document. Clicking an entry hands the card to
// the owner.
import { useQuery } from "@tanstack/react-query";
import { Highlighter } from "lucide-react";
import { useMemo } from "react";
import { clampedLines } from "../cards/CardNode";
import { markdownPreview } from "../cards/markdown";
import { previewText } from "../cards/preview_text";
import { markerColor } from "../cards/markers";
import { queries } from "../ipc/queries";
import type { Card, CardTag } from "../ipc/records";
import { convertFileSrc } from "../ipc/runtime";
import { cn } from "../ui/cn";
import { excerptLocation, excerptSections, type ExcerptSource } from "./excerpt_order";

export interface ExcerptListProps {
  cards: readonly Card[];
  cardTags: readonly CardTag[];
  documents?: readonly ExcerptSource[];
  selectedCardId?: string | null;
  onCardClick: (card: Card) => void;
}

export function ExcerptList({ cards, cardTags, documents, selectedCardId, onCardClick }: ExcerptListProps) {
  const sections = useMemo(() => excerptSections(cards, documents), [cards, documents]);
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

  if (sections.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center text-sm text-muted-foreground">
        <Highlighter className="size-5 text-faint" aria-hidden />
        <p>Select text in the document to create your first excerpt</p>
      </div>
    );
  }
  return (
    <div className="h-full overflow-y-auto" data-testid="excerpt-list">
      {sections.map((section) => (
        <section key={section.key} aria-label={section.title || "Excerpts"}>
          {section.title && (
            <h3 className="sticky top-0 z-10 flex items-center gap-2 border-b border-border bg-background/95 px-3 py-1.5 text-xs font-semibold backdrop-blur">
              <span className="min-w-0 truncate">{section.title}</span>
              <span className="shrink-0 font-normal text-muted-foreground">{section.cards.length}</span>
            </h3>
          )}
          <ul className="flex flex-col gap-2 p-3">
            {section.cards.map((card) => (
              <li key={card.id}>
                <ExcerptEntry
                  card={card}
                  tagNames={tagsByCard.get(card.id) ?? []}
                  imagesDir={imagesDir}
                  selected={card.id === selectedCardId}
                  onClick={onCardClick}
                />
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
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
