// The command list of the kit (over cmdk): a filtering input, the list, its
// empty text, groups, items and shortcut hints. The class lists are shared
// with the windowed command list, which draws the same parts itself.
import type { ComponentProps } from "react";
import { Command as CommandPrimitive } from "cmdk";
import { Search } from "lucide-react";
import { cn } from "./cn";

export const COMMAND_ROOT_CLASS = "flex h-full w-full flex-col overflow-hidden rounded-xl bg-popover text-popover-foreground";
export const COMMAND_INPUT_WRAPPER_CLASS = "flex h-12 items-center gap-2.5 border-b border-border px-4";
export const COMMAND_INPUT_ICON_CLASS = "size-4 shrink-0 text-muted-foreground";
export const COMMAND_INPUT_CLASS =
  "h-full w-full bg-transparent text-[0.95rem] outline-none placeholder:text-faint disabled:opacity-50";
export const COMMAND_LIST_CLASS = "max-h-[min(26rem,60vh)] scroll-py-2 overflow-x-hidden overflow-y-auto p-1.5";
export const COMMAND_EMPTY_CLASS = "py-8 text-center text-sm text-muted-foreground";
export const COMMAND_GROUP_HEADING_CLASS =
  "px-2 pt-1.5 pb-1 text-[0.7rem] font-semibold tracking-wider text-faint uppercase";
export const COMMAND_ITEM_CLASS = cn(
  "relative flex cursor-default items-center gap-2.5 rounded-md px-2.5 py-2 text-sm outline-none select-none",
  "data-[selected=true]:bg-accent data-[selected=true]:text-accent-foreground data-[disabled=true]:pointer-events-none data-[disabled=true]:opacity-50",
  "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4 [&_svg]:text-muted-foreground",
);

export function Command({ className, ...props }: ComponentProps<typeof CommandPrimitive>) {
  return (
    <CommandPrimitive
      data-slot="command"
      className={cn(COMMAND_ROOT_CLASS, className)}
      {...props}
    />
  );
}

export function CommandInput({ className, ...props }: ComponentProps<typeof CommandPrimitive.Input>) {
  return (
    <div data-slot="command-input-wrapper" className={COMMAND_INPUT_WRAPPER_CLASS}>
      <Search className={COMMAND_INPUT_ICON_CLASS} />
      <CommandPrimitive.Input
        data-slot="command-input"
        className={cn(COMMAND_INPUT_CLASS, className)}
        {...props}
      />
    </div>
  );
}

export function CommandList({ className, ...props }: ComponentProps<typeof CommandPrimitive.List>) {
  return (
    <CommandPrimitive.List
      data-slot="command-list"
      className={cn(COMMAND_LIST_CLASS, className)}
      {...props}
    />
  );
}

export function CommandEmpty({ className, ...props }: ComponentProps<typeof CommandPrimitive.Empty>) {
  return <CommandPrimitive.Empty data-slot="command-empty" className={cn(COMMAND_EMPTY_CLASS, className)} {...props} />;
}

export function CommandGroup({ className, ...props }: ComponentProps<typeof CommandPrimitive.Group>) {
  return (
    <CommandPrimitive.Group
      data-slot="command-group"
      className={cn(
        "overflow-hidden p-1 text-foreground [&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:pt-1.5 [&_[cmdk-group-heading]]:pb-1",
        "[&_[cmdk-group-heading]]:text-[0.7rem] [&_[cmdk-group-heading]]:font-semibold [&_[cmdk-group-heading]]:tracking-wider [&_[cmdk-group-heading]]:text-faint [&_[cmdk-group-heading]]:uppercase",
        className,
      )}
      {...props}
    />
  );
}

export function CommandSeparator({ className, ...props }: ComponentProps<typeof CommandPrimitive.Separator>) {
  return <CommandPrimitive.Separator data-slot="command-separator" className={cn("-mx-1 my-1 h-px bg-border", className)} {...props} />;
}

export function CommandItem({ className, ...props }: ComponentProps<typeof CommandPrimitive.Item>) {
  return (
    <CommandPrimitive.Item
      data-slot="command-item"
      className={cn(COMMAND_ITEM_CLASS, className)}
      {...props}
    />
  );
}

export function CommandShortcut({ className, ...props }: ComponentProps<"span">) {
  return <span data-slot="command-shortcut" className={cn("ml-auto text-xs tracking-wide text-faint", className)} {...props} />;
}
