// The canvas's Inbox: excerpts captured while reading that have not been
// organized yet. A card can be located on the map, opened in the outline to
// organize, or marked organized where it is.
import { Check, Inbox } from "lucide-react";
import { useState } from "react";
import type { Card } from "../ipc/records";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/menu";
import { cardTitle } from "./card_text";
import { clampedLines } from "./line_clamp";
import { markerColor } from "./markers";
import { previewText } from "./preview_text";

export interface InboxMenuProps {
  cards: readonly Card[];
  selectedCardId: string | null;
  compact: boolean;
  onSelect: (card: Card) => void;
  onOrganize: (card: Card) => void;
  onMarkOrganized: (card: Card) => void;
}

export function inboxCards(cards: readonly Card[]): Card[] {
  return cards.filter((card) => card.inInbox && !card.isGroup);
}

export function InboxMenu({ cards, selectedCardId, compact, onSelect, onOrganize, onMarkOrganized }: InboxMenuProps) {
  const [open, setOpen] = useState(false);
  const inbox = inboxCards(cards);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" aria-label={"Inbox, " + inbox.length + " unorganized cards"}>
          <Inbox />
          {!compact && <span>Inbox</span>}
          {inbox.length > 0 && (
            <span className="rounded-full bg-primary px-1.5 text-[10px] leading-4 text-primary-foreground">{inbox.length}</span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="flex w-80 flex-col gap-2 p-3">
        <h3 className="text-sm font-semibold">New excerpts</h3>
        <p className="text-xs text-muted-foreground">Select a card to locate it, or open it in Outline to organize with drag or keyboard.</p>
        {inbox.length === 0 ? (
          <p className="py-4 text-center text-sm text-muted-foreground">Inbox clear</p>
        ) : (
          <ul className="-mx-1 flex max-h-80 flex-col gap-0.5 overflow-y-auto">
            {inbox.map((card) => {
              const title = cardTitle(card);
              return (
                <li
                  key={card.id}
                  data-testid="inbox-card"
                  aria-current={card.id === selectedCardId || undefined}
                  className={cn("flex items-start gap-1 rounded-md px-1 py-1", card.id === selectedCardId ? "bg-accent" : "hover:bg-muted")}
                >
                  <button type="button" className="flex min-w-0 flex-1 items-start gap-2 text-left" onClick={() => onSelect(card)}>
                    <span className="mt-1.5 size-2 shrink-0 rounded-full" style={{ backgroundColor: markerColor(card.color) }} />
                    <span className="min-w-0">
                      <span className="block truncate text-sm font-medium">{title}</span>
                      {card.excerptText && (
                        <span className="font-serif text-xs text-muted-foreground" style={clampedLines(2)}>
                          {previewText(card.excerptText)}
                        </span>
                      )}
                    </span>
                  </button>
                  <Button
                    variant="ghost"
                    size="xs"
                    onClick={() => {
                      setOpen(false);
                      onOrganize(card);
                    }}
                  >
                    Organize
                  </Button>
                  <Button
                    variant="ghost"
                    size="icon-xs"
                    aria-label={"Mark “" + title + "” organized"}
                    title="Keep at root and mark organized"
                    onClick={() => onMarkOrganized(card)}
                  >
                    <Check />
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </PopoverContent>
    </Popover>
  );
}
