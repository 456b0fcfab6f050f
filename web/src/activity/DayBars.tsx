// The bar chart of the last 30 days, with the goal line for reading time.
import type { ActivityDay } from "../ipc";
import { cn } from "../ui/cn";
import { barsOf, metricText, type Metric } from "./activity_figures";
import { longDate, shortDate } from "./day";

export function DayBars({
  days,
  metric,
  goalMinutes,
  selected,
  onSelect,
}: {
  days: readonly ActivityDay[];
  metric: Metric;
  goalMinutes: number;
  selected: number | null;
  onSelect: (day: number) => void;
}) {
  const { bars, goalLine } = barsOf(days, metric, goalMinutes);
  const first = bars[0];
  const last = bars[bars.length - 1];
  return (
    <div>
      <h3 className="mb-2 text-sm font-semibold">Last {30} days</h3>
      <div className="relative flex h-32 items-end gap-[3px]" data-testid="day-bars">
        {goalLine !== null && (
          <div className="pointer-events-none absolute inset-x-0 border-t border-dashed border-primary" style={{ bottom: `${goalLine}%` }}>
            <span className="absolute right-0 -top-4 text-[0.65rem] text-muted-foreground">goal {goalMinutes} min</span>
          </div>
        )}
        {bars.map((bar) => (
          <button
            key={bar.day.day}
            type="button"
            title={`${longDate(bar.day.day)} — ${metricText(bar.day, metric)}`}
            aria-pressed={selected === bar.day.day}
            className={cn("flex-1 rounded-t-sm", bar.value > 0 ? "bg-primary/70" : "bg-secondary", selected === bar.day.day && "bg-primary")}
            style={{ height: `${bar.height}%` }}
            onClick={() => onSelect(bar.day.day)}
          />
        ))}
      </div>
      {first && last && (
        <div className="mt-1 flex justify-between text-[0.7rem] text-muted-foreground">
          <span>{shortDate(first.day.day)}</span>
          <span>{shortDate(last.day.day)}</span>
        </div>
      )}
    </div>
  );
}
