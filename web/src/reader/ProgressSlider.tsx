// The e-book's progress slider: a range of 0–1000 over the book. Its key
// presses stay with it (the arrows move the slider, not the pages).
export function ProgressSlider({ progress, onSeek }: { progress: number | null; onSeek: (fraction: number) => void }) {
  if (progress === null) return null;
  const percent = Math.round(progress * 100);
  return (
    <div className="flex items-center gap-2">
      <input
        type="range"
        min={0}
        max={1000}
        value={Math.round(progress * 1000)}
        aria-label={`Book progress: ${percent}% — drag to move through the book`}
        title={`Book progress: ${percent}% — drag to move through the book`}
        onChange={(event) => onSeek(Number(event.target.value) / 1000)}
        onKeyDown={(event) => event.stopPropagation()}
        className="w-36 accent-[var(--primary)]"
      />
      <span className="w-9 text-xs tabular-nums text-muted-foreground">{percent}%</span>
    </div>
  );
}
