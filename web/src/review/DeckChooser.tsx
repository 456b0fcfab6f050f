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

/** A section of decks to start; a section without entries is not shown. */
function DeckList({ title, decks, onStart }: { title: string; decks: { key: string; label: string; count: number; deck: Deck }[]; onStart: (deck: Deck) => void }) {
  if (decks.length === 0) return null;
  return (
    <section aria-label={title} className="mt-6">
      <h2 className="mb-2 text-sm font-semibold">{title}</h2>
      <ul className="flex flex-col">
        {decks.map((d) => (
          <DeckButton key={d.key} label={d.label} count={d.count} onClick={() => onStart(d.deck)} />
        ))}
      </ul>
    </section>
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
      <DeckList
        title="By notebook"
        decks={dueNotebooks.map((n) => ({ key: n.id, label: n.title, count: n.dueCount, deck: { notebookId: n.id, tagId: null } }))}
        onStart={onStart}
      />
      <DeckList
        title="By tag"
        decks={decks.map((t) => ({ key: t.tagId, label: "#" + t.name, count: t.dueCount, deck: { notebookId: null, tagId: t.tagId } }))}
        onStart={onStart}
      />
    </div>
  );
}
