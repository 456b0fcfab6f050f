// The activity screen's right panel: the period's sources, or the make-up
// of the selected day.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { X } from "lucide-react";
import { memo } from "react";
import { queries, type ActivityBook, type ActivityDay } from "../ipc";
import { Button } from "../ui/button";
import { durationText } from "./activity_figures";
import { BookList } from "./BookList";
import { dayOffsetMs, longDate } from "./day";
import { wholeText } from "./figure_numbers";

// Kept from the screen's renders that leave its books as they were (a metric
// button, the goal): a year of a large library lists tens of thousands of
// sources.
export const PeriodSources = memo(function PeriodSources({
  books,
  pending,
  goalMinutes,
}: {
  books: readonly ActivityBook[] | undefined;
  pending: boolean;
  goalMinutes: number;
}) {
  return (
    <div className="flex flex-col gap-3" data-testid="period-sources" data-state={pending ? "loading" : "ready"}>
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold">Sources in this period</h3>
        <Link to="/settings" className="text-xs text-primary hover:underline">
          {goalMinutes > 0 ? `Goal ${goalMinutes} min/day` : "No daily goal"}
        </Link>
      </div>
      {books && books.length > 0 ? (
        <BookList books={books} withPages linked={false} />
      ) : (
        <p className="text-sm text-muted-foreground">{pending ? "Loading…" : "Nothing was read or excerpted in this period."}</p>
      )}
    </div>
  );
});

export function DayPanel({ figures, onClose }: { figures: ActivityDay; onClose: () => void }) {
  const { day, activeMs, listenedMs, pages } = figures;
  const detail = useQuery(queries.activityDay(dayOffsetMs(), day));
  const books = detail.data?.books ?? [];
  const parts = [
    activeMs > 0 ? durationText(activeMs) + " reading" : null,
    listenedMs > 0 ? durationText(listenedMs) + " listened" : null,
    pages > 0 ? `${wholeText(pages)} pages` : null,
  ].filter((p): p is string => p !== null);
  let line = parts.length > 0 ? parts.join(" · ") : "No reading or listening recorded";
  if (detail.data) line += ` · ${detail.data.excerpts.length} excerpts · ${detail.data.reviews} reviews`;
  const quiet = detail.data && !(activeMs > 0) && !(listenedMs > 0) && detail.data.excerpts.length === 0 && detail.data.reviews === 0;
  return (
    <div className="flex flex-col gap-3" data-testid="day-panel">
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <h3 className="text-sm font-semibold">{longDate(day)}</h3>
          <p className="text-xs wrap-anywhere text-muted-foreground">{line}</p>
        </div>
        <Button variant="ghost" size="icon-sm" aria-label="Close day" title="Close day" onClick={onClose}>
          <X />
        </Button>
      </div>
      {quiet && <p className="text-sm text-muted-foreground">A quiet day. Reading needs active attention; listening needs read aloud to be playing.</p>}
      {books.length > 0 && (
        <section>
          <h4 className="mb-1 text-xs font-semibold uppercase text-muted-foreground"> Sources</h4>
          <BookList books={books} withPages={false} linked />
        </section>
      )}
      {detail.data && detail.data.excerpts.length > 0 && (
        <section>
          <h4 className="mb-1 text-xs font-semibold uppercase text-muted-foreground"> Excerpts</h4>
          <ul className="flex flex-col gap-2">
            {detail.data.excerpts.map((e) => (
              <li key={e.cardId} className="text-sm">
                <Link to="/notebook/$notebookId" params={{ notebookId: e.notebookId }} search={{ card: e.cardId }} className="line-clamp-2 hover:underline">
                  {e.title}
                </Link>
                {e.source && <span className="block text-xs text-muted-foreground">{e.source}</span>}
              </li>
            ))}
          </ul>
        </section>
      )}
      {detail.data && detail.data.reviews > 0 && <p className="text-sm">{detail.data.reviews} cards reviewed</p>}
    </div>
  );
}
