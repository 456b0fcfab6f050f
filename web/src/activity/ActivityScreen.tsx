// The activity screen (route /stats): reading and listening time, pages,
// excerpts and reviews over a period, as figures, a heat map and 30 bars,
// with the period's sources or the make-up of a chosen day.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { queries } from "../ipc";
import { Button } from "../ui/button";
import { DayBars } from "./DayBars";
import { DayPanel, PeriodSources } from "./SidePanels";
import { durationText, fillDays, goalShare, METRICS, PERIODS, streakOf, totalsOf, type Metric } from "./activity_figures";
import { dayOf, dayOffsetMs } from "./day";
import { wholeText } from "./figure_numbers";
import { HeatMap } from "./HeatMap";
import { useReadingGoal } from "./reading_goal";

function Figure({ label, value, hint, ring }: { label: string; value: string; hint: string; ring?: number }) {
  return (
    <div className="flex items-center gap-3 rounded-xl border border-border bg-card p-4 shadow-xs" data-testid="activity-figure">
      {ring !== undefined && (
        <svg viewBox="0 0 36 36" className="size-10 shrink-0 -rotate-90" aria-hidden>
          <circle cx="18" cy="18" r="15" fill="none" className="stroke-secondary" strokeWidth="4" />
          <circle cx="18" cy="18" r="15" fill="none" className="stroke-primary" strokeWidth="4" strokeDasharray={`${ring * 94.25} 94.25`} />
        </svg>
      )}
      {/* A figure at its largest runs to 16 digits: it wraps inside its box rather than across the next one. */}
      <div className="min-w-0 wrap-anywhere">
        <p className="text-xs text-muted-foreground">{label}</p>
        <p className="text-lg font-semibold">{value}</p>
        <p className="text-xs text-muted-foreground">{hint}</p>
      </div>
    </div>
  );
}

function calendarNote(metric: Metric, arrived: boolean, readMs: number, listenedMs: number): string {
  if (metric === "pages") return "An EPUB reflows and has no pages; its progress is converted at a nominal 300-page book.";
  if (metric === "listening" && arrived && listenedMs === 0)
    return "No listening time recorded yet in this period — this metric starts with this version of the app.";
  if (metric === "minutes" && arrived && readMs === 0)
    return "No reading time recorded yet in this period — excerpts and reviews go back through the whole history, reading time only from the day it started being measured.";
  return "Pick a day to see what it was made of.";
}

export function ActivityScreen() {
  const [period, setPeriod] = useState<number>(365);
  const [metric, setMetric] = useState<Metric>("minutes");
  const [selected, setSelected] = useState<number | null>(null);
  const [{ dailyMinutes: goal }] = useReadingGoal();

  const offset = dayOffsetMs();
  const today = dayOf(Date.now(), offset);
  const from = today - period + 1;
  const activity = useQuery(queries.activityRange(offset, from, today));
  const days = fillDays(activity.data?.days ?? [], from, today);
  const totals = totalsOf(days);
  const todayFigures = days[days.length - 1]!;
  const share = goalShare(todayFigures.activeMs, goal);
  const streak = streakOf(days, goal);
  const selectedFigures = selected === null ? undefined : days.find((d) => d.day === selected);
  const select = (day: number) => setSelected((current) => (current === day ? null : day));

  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto w-full max-w-6xl px-8 py-10">
        <header className="flex flex-wrap items-end justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Activity</h1>
            <p className="mt-1 text-sm text-muted-foreground">
              Reading time counts active attention; listening time counts only while read aloud is playing.
            </p>
          </div>
          <div role="group" aria-label="Period" className="flex gap-1">
            {PERIODS.map((p) => (
              <Button key={p.days} variant="outline" size="sm" aria-pressed={period === p.days} onClick={() => setPeriod(p.days)}>
                {p.label}
              </Button>
            ))}
          </div>
        </header>

        <div className="mt-6 grid grid-cols-2 gap-3 lg:grid-cols-5">
          <Figure
            label="Read today"
            value={durationText(todayFigures.activeMs)}
            hint={goal > 0 ? `${Math.round(share * 100)}% of ${goal} min` : ""}
            ring={goal > 0 ? share : undefined}
          />
          <Figure label={goal > 0 ? "Days at goal" : "Days read in a row"} value={`${streak} ${streak === 1 ? "day" : "days"}`} hint="in a row" />
          <Figure
            label={`Read in ${period} days`}
            value={durationText(totals.activeMs)}
            hint={`${wholeText(totals.pages)} p. · ${totals.activeDays} active days`}
          />
          <Figure label={`Listened in ${period} days`} value={durationText(totals.listenedMs)} hint="real playback time" />
          <Figure label="Made in this period" value={`${totals.cards} excerpts`} hint={`${totals.reviews} reviews`} />
        </div>

        <div className="mt-6 grid gap-6 lg:grid-cols-[1fr_20rem]">
          <div className="flex min-w-0 flex-col gap-6 rounded-xl border border-border bg-card p-5 shadow-xs">
            <section aria-label="Calendar" className="flex flex-col gap-3">
              <div className="flex flex-wrap items-center justify-between gap-2">
                <h2 className="text-[0.95rem] font-semibold">Calendar</h2>
                <div role="group" aria-label="Metric" className="flex flex-wrap gap-1">
                  {METRICS.map((m) => (
                    <Button key={m.metric} variant="outline" size="xs" aria-pressed={metric === m.metric} onClick={() => setMetric(m.metric)}>
                      {m.label}
                    </Button>
                  ))}
                </div>
              </div>
              <HeatMap days={days} metric={metric} selected={selected} onSelect={select} />
              <p className="text-xs text-muted-foreground">{calendarNote(metric, activity.data !== undefined, totals.activeMs, totals.listenedMs)}</p>
            </section>
            <DayBars days={days} metric={metric} goalMinutes={goal} selected={selected} onSelect={select} />
          </div>
          <aside className="rounded-xl border border-border bg-card p-5 shadow-xs">
            {selectedFigures ? (
              <DayPanel figures={selectedFigures} onClose={() => setSelected(null)} />
            ) : (
              <PeriodSources books={activity.data?.books} pending={activity.isPending} goalMinutes={goal} />
            )}
          </aside>
        </div>
      </div>
    </div>
  );
}
