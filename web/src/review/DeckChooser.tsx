// The review screen's first phase: choosing the material of a session.
import { useQuery } from "@tanstack/react-query";
import { queries } from "../ipc";
import { Button } from "../ui/button";
import type { Deck } from "./review_data";
import { useReviewStats, useTagDecks } from "./review_data";
import { WeekAhead } from "./WeekAhead";

function DeckButton({ label, count, onClick }: { label: string; count: number; onClick: () => void }) {
  return (
    <li>
      <button
        type="button"
        onClick={onClick}
        className="flex w-full items-center justify-between gap-3 rounded-md px-3 py-2 text-left text-sm hover:bg-accent"
      >
        <span className="truncate">{label}</span>
        <span className="shrink-0 text-muted-foreground">{count} due</span>
      </button>
    </li>
  );
}

export function DeckChooser({ onStart }: { onStart: (deck: Deck) => void }) {
  const stats = useReviewStats();
  const tagDecks = useTagDecks();
  const notebooks = useQuery(queries.notebooks());
  const dueNow = stats.data?.dueNow ?? 0;
  const dueNotebooks = (notebooks.data ?? []).filter((n) => n.dueCount > 0);
  const decks = tagDecks.data ?? [];
  return (
    <div className="mx-auto w-full max-w-2xl px-8 py-10" data-testid="review-chooser">
      <h1 className="text-2xl font-semibold tracking-tight">Review</h1>
      <p className="mt-1 text-sm text-muted-foreground">Choose the material for this session before the first card appears.</p>
      <div className="mt-6 grid gap-4 sm:grid-cols-2">
        <section aria-label="All due cards" className="rounded-xl border border-border bg-card p-5 shadow-xs">
          <h2 className="text-[0.95rem] font-semibold">All due cards</h2>
          <p className="mt-1 text-sm text-muted-foreground">{dueNow > 0 ? `${dueNow} ready to review` : "Nothing due right now"}</p>
          <Button className="mt-4" size="sm" disabled={dueNow === 0} onClick={() => onStart({ notebookId: null, tagId: null })}>
            Start all
          </Button>
        </section>
        {stats.data && <WeekAhead forecast={stats.data.forecast} />}
      </div>
      {dueNotebooks.length > 0 && (
        <section aria-label="By notebook" className="mt-6">
          <h2 className="mb-2 text-sm font-semibold">By notebook</h2>
          <ul className="flex flex-col">
            {dueNotebooks.map((n) => (
              <DeckButton key={n.id} label={n.title} count={n.dueCount} onClick={() => onStart({ notebookId: n.id, tagId: null })} />
            ))}
          </ul>
        </section>
      )}
      {decks.length > 0 && (
        <section aria-label="By tag" className="mt-6">
          <h2 className="mb-2 text-sm font-semibold">By tag</h2>
          <ul className="flex flex-col">
            {decks.map((t) => (
              <DeckButton key={t.tagId} label={"#" + t.name} count={t.dueCount} onClick={() => onStart({ notebookId: null, tagId: t.tagId })} />
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
