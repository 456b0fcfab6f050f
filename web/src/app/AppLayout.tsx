// The app frame: the navigation rail beside the routed screen, the backend
// status line, the command palette, the shortcut reference and the notice
// area. Owns the frame-wide keys (immersive mode) and the context-menu rule.
import { useEffect } from "react";
import { Outlet, useRouterState } from "@tanstack/react-router";
import { isChord, isInteractiveTarget } from "../lib/keys";
import { setImmersive, toggleImmersive, useImmersive } from "../lib/immersive";
import { Toaster } from "../ui/toaster";
import { cn } from "../ui/cn";
import { CommandPalette } from "./CommandPalette";
import { HealthStatus } from "./HealthStatus";
import { NavigationRail } from "./NavigationRail";
import { ShortcutReferenceDialog } from "../shortcuts/ShortcutReferenceDialog";

/** Fields and editable text keep the web view's own context menu. */
function allowsContextMenu(target: EventTarget | null): boolean {
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target instanceof Element && target.closest("input, textarea") !== null;
}

function useFrameKeys(): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isInteractiveTarget(event.target)) return;
      if (isChord(event, "Period")) {
        event.preventDefault();
        toggleImmersive();
      } else if (event.key === "Escape") {
        setImmersive(false);
      }
    };
    const onContextMenu = (event: MouseEvent) => {
      if (!allowsContextMenu(event.target)) event.preventDefault();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("contextmenu", onContextMenu);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("contextmenu", onContextMenu);
    };
  }, []);
}

/** Every change of route leaves immersive mode. A screen rewriting its own
 * search parameters (the workspace's view, the selected card) stays on its
 * route, so that does not. */
function useLeaveImmersiveOnNavigation(): void {
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  useEffect(() => setImmersive(false), [pathname]);
}

export function AppLayout() {
  const { immersive } = useImmersive();
  useFrameKeys();
  useLeaveImmersiveOnNavigation();
  return (
    <div data-testid="app-frame" data-immersive={immersive || undefined} className="flex h-full w-full overflow-hidden bg-background text-foreground">
      <div
        aria-hidden={immersive || undefined}
        inert={immersive || undefined}
        data-testid="rail-container"
        className={cn("h-full shrink-0 overflow-hidden transition-[width] duration-200 ease-out", immersive ? "w-0" : "w-[3.25rem]")}
      >
        <NavigationRail />
      </div>
      <div className="flex min-w-0 flex-1 flex-col">
        <main className="min-h-0 flex-1 overflow-auto">
          <Outlet />
        </main>
        {!immersive && (
          <footer className="flex h-6 shrink-0 items-center justify-end gap-3 border-t border-border px-3 text-[0.7rem] text-faint">
            <HealthStatus />
          </footer>
        )}
      </div>
      <CommandPalette />
      <ShortcutReferenceDialog />
      <Toaster />
    </div>
  );
}
