// Key labels: a keys text ("Ctrl Shift F") shown as the platform writes it.
import type { ComponentProps } from "react";
import { shortcutLabel } from "../lib/platform";
import { cn } from "./cn";

export function Kbd({ keys, className, ...props }: ComponentProps<"kbd"> & { keys: string }) {
  return (
    <kbd
      data-slot="kbd"
      className={cn(
        "inline-flex h-5 min-w-5 items-center justify-center rounded border border-border bg-muted px-1.5 font-sans text-[0.7rem] font-medium text-muted-foreground",
        className,
      )}
      {...props}
    >
      {shortcutLabel(keys)}
    </kbd>
  );
}
