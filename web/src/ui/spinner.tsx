// The busy indicator of the kit.
import { LoaderCircle } from "lucide-react";
import { cn } from "./cn";

export function Spinner({ className, label }: { className?: string; label?: string }) {
  return <LoaderCircle data-slot="spinner" role={label ? "img" : undefined} aria-label={label} aria-hidden={label ? undefined : true} className={cn("size-4 animate-spin", className)} />;
}
