// Text fields of the kit: the single-line input, the text area, and the
// input group (a field with icons, text or buttons inside its border).
import type { ComponentProps } from "react";
import { cn } from "./cn";

const FIELD =
  "w-full min-w-0 rounded-md border border-input bg-card px-3 text-sm text-foreground shadow-xs outline-none " +
  "placeholder:text-faint transition-[border-color,box-shadow] selection:bg-primary selection:text-primary-foreground " +
  "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/30 " +
  "aria-invalid:border-destructive disabled:cursor-not-allowed disabled:opacity-50";

export function Input({ className, type = "text", ...props }: ComponentProps<"input">) {
  return <input data-slot="input" type={type} className={cn(FIELD, "h-9 py-1", className)} {...props} />;
}

export function Textarea({ className, ...props }: ComponentProps<"textarea">) {
  return <textarea data-slot="textarea" className={cn(FIELD, "min-h-16 py-2 leading-relaxed", className)} {...props} />;
}

export function InputGroup({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="input-group"
      role="group"
      className={cn(
        "flex h-9 w-full min-w-0 items-center rounded-md border border-input bg-card shadow-xs transition-[border-color,box-shadow]",
        "has-[[data-slot=input-group-control]:focus-visible]:border-ring has-[[data-slot=input-group-control]:focus-visible]:ring-[3px] has-[[data-slot=input-group-control]:focus-visible]:ring-ring/30",
        className,
      )}
      {...props}
    />
  );
}

export function InputGroupAddon({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="input-group-addon"
      className={cn("flex items-center gap-1 px-2.5 text-sm text-muted-foreground [&_svg:not([class*='size-'])]:size-4", className)}
      {...props}
    />
  );
}

export function InputGroupInput({ className, type = "text", ...props }: ComponentProps<"input">) {
  return (
    <input
      data-slot="input-group-control"
      type={type}
      className={cn("h-full min-w-0 flex-1 bg-transparent px-2 text-sm outline-none placeholder:text-faint first:pl-3 last:pr-3", className)}
      {...props}
    />
  );
}
