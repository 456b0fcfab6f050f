// The calendar heat map: one column per week, Monday to Sunday, each day
// coloured by its share of the period's peak.
import type { ActivityDay } from "../ipc";
import { cn } from "../ui/cn";
import { heatColumns, heatLevel, metricText, metricValue, type Metric } from "./activity_figures";
import { dayDate, longDate, monthName } from "./day";

// Level 0 in the secondary colour, then the primary at 25, 45, 70 and 100 %.
export const LEVEL_CLASSES = ["bg-secondary", "bg-primary/25", "bg-primary/45", "bg-primary/70", "bg-primary"] as const;

const ROW_LABELS = ["Mon", "", "Wed", "", "Fri", "", "Sun"];

export function HeatMap({
  days,
  metric,
  selected,
  onSelect,
}: {
  days: readonly ActivityDay[];
  metric: Metric;
  selected: number | null;
  onSelect: (day: number) => void;
}) {
  const peak = Math.max(0, ...days.map((d) => metricValue(d, metric)));
  const columns = heatColumns(days);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex gap-[3px]" data-testid="heat-map">
        {/* The labels add no height of their own (h-0, then the full row):
            the cells set the rows, so each label stays beside its weekday
            however small the cells of a narrow window are. */}
        <div className="grid shrink-0 grid-rows-[1rem_repeat(7,minmax(0,1fr))] gap-[3px] pr-1 text-[0.65rem] leading-none text-muted-foreground">
          <span />
          {ROW_LABELS.map((label, i) => (
            <span key={i} className="flex h-0 min-h-full items-center">
              {label}
            </span>
          ))}
        </div>
        {columns.map((column, c) => {
          const first = column.find((cell) => cell !== null && dayDate(cell.day).getUTCDate() === 1);
          return (
            <div key={c} className="flex max-w-4 min-w-0 flex-1 flex-col gap-[3px]">
              <span className="h-4 overflow-visible text-[0.65rem] whitespace-nowrap text-muted-foreground">{first ? monthName(first.day) : ""}</span>
              {column.map((cell, r) =>
                cell === null ? (
                  <span key={r} className="aspect-square w-full" data-testid="heat-pad" />
                ) : (
                  <button
                    key={r}
                    type="button"
                    title={`${longDate(cell.day)} — ${metricText(cell, metric)}`}
                    aria-pressed={selected === cell.day}
                    data-level={heatLevel(metricValue(cell, metric), peak)}
                    className={cn(
                      "aspect-square w-full rounded-[2px]",
                      LEVEL_CLASSES[heatLevel(metricValue(cell, metric), peak)],
                      selected === cell.day && "ring-2 ring-ring",
                    )}
                    onClick={() => onSelect(cell.day)}
                  />
                ),
              )}
            </div>
          );
        })}
      </div>
      <div className="flex items-center gap-1 self-end text-[0.7rem] text-muted-foreground">
        Less
        {LEVEL_CLASSES.map((cls) => (
          <span key={cls} className={cn("size-3 rounded-[3px]", cls)} />
        ))}
        More
      </div>
    </div>
  );
}
