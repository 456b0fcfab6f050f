// The navigation rail down the window's left edge: the screens, the palette
// button and, at the bottom, the settings. Each item names itself (and its
// keys) in a tooltip on its right.
import type { ReactNode } from "react";
import { Link, useRouterState } from "@tanstack/react-router";
import { Activity, Command, GraduationCap, LibraryBig, Search, Settings } from "lucide-react";
import { cn } from "../ui/cn";
import { Kbd } from "../ui/kbd";
import { Tooltip, TooltipContent, TooltipTrigger } from "../ui/menu";
import { sendWindowEvent, WINDOW_EVENTS } from "../lib/window_events";

type RailPath = "/library" | "/review" | "/search" | "/stats" | "/settings";

const ITEM =
  "relative flex size-9 items-center justify-center rounded-lg text-sidebar-foreground/70 outline-none transition-colors " +
  "hover:bg-sidebar-accent hover:text-sidebar-accent-foreground focus-visible:ring-[3px] focus-visible:ring-sidebar-ring/40 [&_svg]:size-[1.15rem]";
const ACTIVE = "bg-sidebar-accent text-sidebar-accent-foreground";

function RailTooltip({ label, keys, children }: { label: string; keys?: string; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="right">
        {label}
        {keys && <Kbd keys={keys} className="h-4 border-background/20 bg-background/15 text-background" />}
      </TooltipContent>
    </Tooltip>
  );
}

function RailLink({ to, label, keys, icon }: { to: RailPath; label: string; keys?: string; icon: ReactNode }) {
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  const active = pathname.startsWith(to);
  return (
    <RailTooltip label={label} keys={keys}>
      <Link
        to={to}
        aria-label={label}
        aria-current={active ? "page" : undefined}
        aria-keyshortcuts={keys ? "Control+Shift+F Meta+Shift+F" : undefined}
        className={cn(ITEM, active && ACTIVE)}
      >
        {active && <span aria-hidden className="absolute top-2 bottom-2 -left-[0.6rem] w-[3px] rounded-r-full bg-sidebar-primary" />}
        {icon}
      </Link>
    </RailTooltip>
  );
}

export function NavigationRail() {
  return (
    <nav aria-label="Main" className="flex h-full w-[3.25rem] flex-col items-center gap-1 border-r border-sidebar-border bg-sidebar pt-3 pb-3">
      <img src="/favicon.svg" alt="" aria-hidden className="mb-3 size-7 rounded-[7px] shadow-sm select-none" draggable={false} />
      <RailLink to="/library" label="Library" icon={<LibraryBig />} />
      <RailLink to="/review" label="Review" icon={<GraduationCap />} />
      <RailLink to="/search" label="Search everything" keys="Ctrl Shift F" icon={<Search />} />
      <RailLink to="/stats" label="Activity" icon={<Activity />} />
      <RailTooltip label="Quick actions " keys="Ctrl K">
        <button
          type="button"
          aria-label="Quick actions"
          aria-keyshortcuts="Control+K Meta+K"
          className={ITEM}
          onClick={() => sendWindowEvent(WINDOW_EVENTS.openPalette)}
        >
          <Command />
        </button>
      </RailTooltip>
      <div className="flex-1" />
      <RailLink to="/settings" label="Settings" icon={<Settings />} />
    </nav>
  );
}
