// A stand-in for the notebook workspace while it is being built: the
// notebook's active document in a reader filling the screen, with the
// workspace's side of the reader contract kept to what a reader needs.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { getRouteApi } from "@tanstack/react-router";
import { useCallback, useEffect, useRef, useState } from "react";
import { notifyCouldNot, queries, writeCommand, type Card } from "../ipc";
import { ReaderSlot } from "./ReaderSlot";

const route = getRouteApi("/notebook/$notebookId");

export function WorkspaceStandIn() {
  const { notebookId } = route.useParams();
  const search = route.useSearch();
  const queryClient = useQueryClient();
  const documents = useQuery(queries.notebookDocuments(notebookId));
  const cards = useQuery(queries.cards(notebookId));
  const [selected, setSelected] = useState<string | null>(null);
  const jump = useRef<((card: Card) => void) | null>(null);
  const served = useRef<string | null>(null);
  // A card to show once the reader has registered its jump.
  const waiting = useRef<Card | null>(null);

  const active = documents.data?.find((d) => d.id === search.doc) ?? documents.data?.[0] ?? null;
  const docCards = (cards.data ?? []).filter((c) => c.documentId === active?.id);

  useEffect(() => {
    const cardId = search.card;
    if (!cardId || !cards.data || served.current === cardId) return;
    served.current = cardId;
    const timer = setTimeout(() => {
      const card = cards.data.find((c) => c.id === cardId);
      if (card) {
        setSelected(card.id);
        if (jump.current) jump.current(card);
        else waiting.current = card;
      }
    }, 500);
    return () => clearTimeout(timer);
  }, [search.card, cards.data]);

  const registerJump = useCallback((fn: ((card: Card) => void) | null) => {
    jump.current = fn;
    if (fn && waiting.current) {
      fn(waiting.current);
      waiting.current = null;
    }
  }, []);
  const registerPageJump = useCallback(() => {}, []);

  if (documents.isPending || cards.isPending) return <p className="p-6 text-sm text-muted-foreground">Loading workspace…</p>;
  if (!active) return <p className="p-6 text-sm text-muted-foreground">This notebook has no source yet</p>;
  return (
    <div className="h-full min-h-0">
      <ReaderSlot
        notebookId={notebookId}
        document={active}
        cards={docCards}
        selectedCardId={selected}
        onSelectCard={setSelected}
        onEditCard={(card, changes) =>
          void writeCommand(queryClient, "update_card", { id: card.id, ...changes }, { notebookId }).catch((e: unknown) =>
            notifyCouldNot("update", e),
          )
        }
        onDeleteCard={(card) =>
          void writeCommand(queryClient, "delete_card", { id: card.id }, { notebookId }).catch((e: unknown) => notifyCouldNot("delete", e))
        }
        onExcerptCreated={() => {}}
        registerJump={registerJump}
        registerPageJump={registerPageJump}
        onSummariseChapter={() => {}}
        initialPage={search.page}
      />
    </div>
  );
}
