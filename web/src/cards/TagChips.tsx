// A card's tags as small "#name" chips, shown as text.
import { cn } from "../ui/cn";

export function TagChips({ names, className }: { names: readonly string[]; className?: string }) {
  return (
    <ul className={cn("flex min-w-0 flex-wrap gap-1 overflow-hidden", className)} aria-label="Tags">
      {names.map((name) => (
        <li key={name} className="max-w-full truncate rounded bg-muted px-1 font-mono text-[10px] text-muted-foreground">
          {"#" + name}
        </li>
      ))}
    </ul>
  );
}
