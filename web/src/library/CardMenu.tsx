// The actions menu of a shelf card: the "…" button and its dropdown. A
// shelf holds dozens of cards and their menus are rarely opened, so until
// the first press a card carries only a plain button; the press mounts the
// menu, already open. Pointer, Enter, Space and ArrowDown all open it, as
// they would the menu's own trigger.
import { useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { Ellipsis } from "lucide-react";
import { Button } from "../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "../ui/menu";

interface Props {
  /** The button's accessible name. */
  label: string;
  variant: "secondary" | "ghost";
  className: string;
  contentClassName: string;
  /** The menu's items. */
  children: ReactNode;
}

export function CardMenu({ label, variant, className, contentClassName, children }: Props) {
  const [mounted, setMounted] = useState(false);
  if (!mounted) {
    const open = () => setMounted(true);
    return (
      <Button
        variant={variant}
        size="icon-xs"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={false}
        className={className}
        onPointerDown={(event: PointerEvent) => {
          if (event.button !== 0 || event.ctrlKey) return;
          // As the menu's own trigger does: the press must not move focus,
          // or the focus would land outside the menu just opened (this
          // button is gone by then) and close it.
          event.preventDefault();
          open();
        }}
        onClick={open}
        onKeyDown={(event: KeyboardEvent) => {
          if (event.key === "ArrowDown") {
            event.preventDefault();
            open();
          }
        }}
      >
        <Ellipsis />
      </Button>
    );
  }
  return (
    <DropdownMenu modal={false} defaultOpen>
      <DropdownMenuTrigger asChild>
        <Button variant={variant} size="icon-xs" aria-label={label} className={className}>
          <Ellipsis />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className={contentClassName}>
        {children}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
