// The e-book reader's "Text and layout" popover.
import type { ReactElement } from "react";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/menu";
import { ReadingAppearancePanel } from "../ReadingAppearancePanel";

export function TextLayoutPopover({ open, onOpenChange, children }: { open: boolean; onOpenChange: (open: boolean) => void; children: ReactElement }) {
  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <PopoverContent align="end" className="w-auto">
        <ReadingAppearancePanel />
      </PopoverContent>
    </Popover>
  );
}
