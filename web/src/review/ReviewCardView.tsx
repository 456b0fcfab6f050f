// The session view: the header line, the current card with its prompt, the
// revealed excerpt, the four ratings and the toolbar.
import { useQuery } from "@tanstack/react-query";
import { BookOpen, Clock, ExternalLink, Pencil, Undo2 } from "lucide-react";
import { convertFileSrc, queries, type DueCard } from "../ipc";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { Kbd } from "../ui/kbd";
import { cardTitle, MarkdownNote, markerColor } from "../cards";
import { promptFromExcerpt, sourceLine } from "./review_texts";
import type { ReviewSession } from "./use_review_session";

function CardPrompt({ entry }: { entry: DueCard }) {
  const documents = useQuery(queries.documents());
  const { card } = entry;
  const source = sourceLine(card, documents.data);
  const hasTitle = (card.displayTitle ?? "").trim() !== "";
  const note = card.noteMd ?? "";
  const prompt = !hasTitle && note.trim() === "" ? promptFromExcerpt(card.excerptText) : null;
  return (
    <div className="flex flex-col gap-2">
      {source && (
        <p className="flex items-center gap-1.5 text-xs text-muted-foreground" data-testid="review-source">
          <BookOpen className="size-3.5" />
          {source}
        </p>
      )}
      {hasTitle && <h2 className="text-xl font-semibold" data-testid="review-title">{cardTitle(card)}</h2>}
      {note.trim() !== "" && (
        <div data-testid="review-note">
          <MarkdownNote source={note} className={hasTitle ? "text-sm text-muted-foreground" : "text-xl font-semibold"} />
        </div>
      )}
      {!hasTitle && note.trim() === "" && (
        <>
          {prompt && <p className="text-xl font-semibold" data-testid="review-prompt">{prompt}</p>}
          <p className="text-sm text-muted-foreground">{prompt ? "Recall how it continues" : "Recall this excerpt, then reveal to check yourself"}</p>
        </>
      )}
    </div>
  );
}

function Answer({ entry, onJump }: { entry: DueCard; onJump: () => void }) {
  const paths = useQuery(queries.dataPaths());
  const { card } = entry;
  return (
    <div className="flex flex-col gap-3">
      {card.excerptImage && paths.data && (
        <img src={convertFileSrc(paths.data.imagesDir + "/" + card.excerptImage)} alt="Excerpt" className="max-h-80 self-start rounded-md border border-border" />
      )}
      {card.excerptText && (
        <blockquote className="border-l-[3px] pl-3 font-serif leading-relaxed whitespace-pre-wrap" style={{ borderLeftColor: markerColor(card.color) }} data-testid="review-excerpt">
          {card.excerptText}
        </blockquote>
      )}
      <Button variant="ghost" size="sm" className="self-start" onClick={onJump}>
        <ExternalLink />
        Jump to source
      </Button>
    </div>
  );
}

export function ReviewCardView({
  session,
  deckLabel,
  streakDays,
  onJump,
  onEdit,
}: {
  session: ReviewSession;
  deckLabel: string;
  streakDays: number;
  onJump: () => void;
  onEdit: () => void;
}) {
  const { current, revealed, choices, queue } = session;
  if (!current) return null;
  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-5 px-8 py-8" data-testid="review-session">
      <div className="flex items-center gap-4 text-sm text-muted-foreground">
        <button type="button" className="font-medium text-foreground hover:underline" onClick={session.leave}>
          {deckLabel}
        </button>
        <span>Left {queue.length}</span>
        <span>Session {session.reviewedCount}</span>
        <span>Streak {streakDays}d</span>
      </div>
      <article className="flex flex-col gap-4 rounded-xl border border-border bg-card p-6 shadow-xs" data-testid="review-card">
        <CardPrompt entry={current} />
        <div className="border-t border-dashed border-border pt-4">
          {revealed ? (
            <Answer entry={current} onJump={onJump} />
          ) : (
            <Button variant="outline" className="w-full" onClick={session.reveal}>
              Press Space or click to reveal
            </Button>
          )}
        </div>
      </article>
      {revealed ? (
        <div className="grid grid-cols-4 gap-2" role="group" aria-label="Rate">
          {choices.map((choice) => (
            <Button
              key={choice.rating}
              variant="outline"
              className="h-auto flex-col gap-0.5 py-2"
              disabled={session.rating}
              onClick={() => void session.rate(choice)}
            >
              <span className={cn(choice.rating === 1 && "text-destructive")}>{choice.label}</span>
              <span className="text-xs font-normal text-muted-foreground">
                {choice.interval} · {choice.rating}
              </span>
            </Button>
          ))}
        </div>
      ) : (
        <p className="flex items-center justify-center gap-1.5 text-xs text-muted-foreground">
          <Kbd keys="Space" /> reveal · <Kbd keys="1–4" /> rate
        </p>
      )}
      <div className="flex items-center gap-2">
        <Button
          variant="ghost"
          size="sm"
          title="Undo the last rating (Ctrl+Z)"
          aria-keyshortcuts="Control+Z"
          disabled={!session.canUndo || session.undoing}
          onClick={() => void session.undo()}
        >
          <Undo2 />
          Undo
        </Button>
        <Button
          variant="ghost"
          size="sm"
          title="Show this card again later in the session (S)"
          aria-keyshortcuts="S"
          disabled={queue.length < 2}
          onClick={session.later}
        >
          <Clock />
          Later
        </Button>
        <Button variant="ghost" size="sm" title="Edit this card's prompt (E)" aria-keyshortcuts="E" onClick={onEdit}>
          <Pencil />
          Edit
        </Button>
      </div>
    </div>
  );
}
