// The chooser's panel of cards coming due over the next seven days.
import { weekAhead, weekSummary } from "./review_texts";

export function WeekAhead({ forecast }: { forecast: readonly number[] }) {
  const days = weekAhead(forecast, new Date());
  return (
    <section aria-label="The week ahead" className="rounded-xl border border-border bg-card p-5 shadow-xs">
      <h2 className="text-[0.95rem] font-semibold">The week ahead</h2>
      <p className="mt-1 text-sm text-muted-foreground">{weekSummary(forecast)}</p>
      <ol className="mt-3 flex items-end gap-2" aria-label="Due per day">
        {days.map((day, k) => (
          <li key={k} className="flex flex-1 flex-col items-center gap-1 text-[0.7rem] text-muted-foreground">
            <span className="h-4">{day.count > 0 ? day.count : ""}</span>
            <span className="w-full rounded-sm bg-primary/70" style={{ height: `${day.height}px` }} data-testid="week-bar" />
            <span>{day.label}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}
