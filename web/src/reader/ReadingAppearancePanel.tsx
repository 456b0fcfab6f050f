// The reader appearance controls: text size, line height, margins,
// typeface, layout and page tone, and a reset. Shown in the e-book reader's
// "Text and layout" popover and in the Reading section of the settings.
import type { ReactNode } from "react";
import { cn } from "../ui/cn";
import { APPEARANCE_RANGES, DEFAULT_APPEARANCE, isDefaultAppearance, useReadingAppearance, type ReadingAppearance } from "../lib/reading_appearance";

type Stepped = "fontSize" | "lineHeight" | "margin";

const STEPPERS: { field: Stepped; label: string; show: (v: number) => string }[] = [
  { field: "fontSize", label: "Text size", show: (v) => `${v} px` },
  { field: "lineHeight", label: "Line height", show: (v) => v.toFixed(1) },
  { field: "margin", label: "Margins", show: (v) => `${v} %` },
];

const CHOICES: { field: "fontFamily" | "flow" | "tone"; label: string; options: { value: string; label: string }[] }[] = [
  { field: "fontFamily", label: "Typeface", options: [{ value: "original", label: "Book" }, { value: "serif", label: "Serif" }, { value: "sans", label: "Sans" }] },
  { field: "flow", label: "Layout", options: [{ value: "paginated", label: "Pages" }, { value: "scrolled", label: "Scroll" }] },
  { field: "tone", label: "Page tone", options: [{ value: "paper", label: "Paper" }, { value: "sepia", label: "Sepia" }, { value: "night", label: "Night" }] },
];

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3">
      <span className="text-sm">{label}</span>
      <div className="flex items-center gap-1">{children}</div>
    </div>
  );
}

const small = "h-7 min-w-7 rounded-md border border-input px-2 text-sm hover:bg-accent disabled:opacity-40 aria-pressed:bg-primary aria-pressed:text-primary-foreground";

export function ReadingAppearancePanel() {
  const [appearance, update] = useReadingAppearance();
  const step = (field: Stepped, by: 1 | -1) => update({ [field]: appearance[field] + by * APPEARANCE_RANGES[field].step } as Partial<ReadingAppearance>);
  return (
    <div className="flex w-72 flex-col gap-3" data-testid="reading-appearance">
      {STEPPERS.map(({ field, label, show }) => (
        <Row key={field} label={label}>
          <button type="button" className={small} aria-label={`Decrease ${label.toLowerCase()}`} disabled={appearance[field] <= APPEARANCE_RANGES[field].min} onClick={() => step(field, -1)}>
            −
          </button>
          <span className="w-14 text-center text-sm tabular-nums">{show(appearance[field])}</span>
          <button type="button" className={small} aria-label={`Increase ${label.toLowerCase()}`} disabled={appearance[field] >= APPEARANCE_RANGES[field].max} onClick={() => step(field, 1)}>
            +
          </button>
        </Row>
      ))}
      {CHOICES.map(({ field, label, options }) => (
        <Row key={field} label={label}>
          <div role="group" aria-label={label} className="flex gap-1">
            {options.map((o) => (
              <button
                key={o.value}
                type="button"
                className={cn(small)}
                aria-pressed={appearance[field] === o.value}
                onClick={() => update({ [field]: o.value } as Partial<ReadingAppearance>)}
              >
                {o.label}
              </button>
            ))}
          </div>
        </Row>
      ))}
      <button type="button" className={cn(small, "self-start")} disabled={isDefaultAppearance(appearance)} onClick={() => update(DEFAULT_APPEARANCE)}>
        Reset to defaults
      </button>
    </div>
  );
}
