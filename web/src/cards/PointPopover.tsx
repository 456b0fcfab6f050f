// A popover that opens at a point on the screen rather than beside a
// trigger: the card editor and the peek view open where the user clicked.
import { Popover as PopoverPrimitive } from "radix-ui";
import type { CSSProperties, ReactNode } from "react";
import { cn } from "../ui/cn";
import type { ScreenPoint } from "../lib/screen_point";

export function PointPopover({
  point,
  label,
  className,
  style,
  onOpenAutoFocus,
  onClose,
  children,
}: {
  point: ScreenPoint;
  label: string;
  className?: string;
  style?: CSSProperties;
  onOpenAutoFocus?: (event: Event) => void;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <PopoverPrimitive.Root open onOpenChange={(open) => !open && onClose()}>
      <PopoverPrimitive.Anchor asChild>
        <div aria-hidden style={{ position: "fixed", left: point.x, top: point.y, width: 1, height: 1, pointerEvents: "none" }} />
      </PopoverPrimitive.Anchor>
      <PopoverPrimitive.Portal>
        <PopoverPrimitive.Content
          aria-label={label}
          role="dialog"
          side="bottom"
          align="start"
          sideOffset={6}
          collisionPadding={16}
          onOpenAutoFocus={onOpenAutoFocus}
          // Keys typed in the popover are its own, not the canvas's shortcuts.
          onKeyDown={(event) => event.stopPropagation()}
          className={cn(
            "z-50 rounded-lg border border-border bg-popover text-popover-foreground shadow-lg outline-none",
            "data-[state=open]:animate-[sm-pop-in_110ms_ease-out]",
            className,
          )}
          style={style}
        >
          {children}
        </PopoverPrimitive.Content>
      </PopoverPrimitive.Portal>
    </PopoverPrimitive.Root>
  );
}
