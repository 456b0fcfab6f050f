// The command palette's keys and its open state. Its dialog (the windowed
// list and its search) is loaded on the first opening: the first screen
// never shows it, and its code is a good part of what the page would
// otherwise evaluate before anything is drawn. Ctrl/⌘ K toggles it
// anywhere; Ctrl/⌘ Shift F closes it and goes to the search screen; the
// rail's button opens it through the window event WINDOW_EVENTS.openPalette.
import { lazy, Suspense, useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { whenIdle } from "../lib/idle_work";
import { isChord } from "../lib/keys";
import { onWindowEvent, WINDOW_EVENTS } from "../lib/window_events";

const loadPaletteDialog = () => import("./PaletteDialog");
const PaletteDialog = lazy(() => loadPaletteDialog().then(({ PaletteDialog }) => ({ default: PaletteDialog })));

// The dialog's code is fetched this long after the page starts, at an idle
// moment: well after a first screen or a book's first page is drawn, and
// before most users reach for the palette, so that the characters typed
// right after Ctrl/⌘ K land in its search box.
const PRELOAD_AFTER_MS = 3000;

// The rail's button waits this long before opening, so its own click and
// tooltip have finished with the focus.
const OPEN_DELAY_MS = 50;

export function CommandPalette() {
  const [open, setOpen] = useState(false);
  // Once loaded the dialog stays mounted, so that it can animate its closing.
  const [wanted, setWanted] = useState(false);
  if (open && !wanted) setWanted(true);
  const [text, setText] = useState("");
  const navigate = useNavigate();

  const changeOpen = (next: boolean) => {
    setOpen(next);
    if (!next) setText("");
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isChord(event, "KeyK")) {
        event.preventDefault();
        setOpen((was) => {
          if (was) setText("");
          return !was;
        });
      } else if (isChord(event, "KeyF", true)) {
        event.preventDefault();
        setOpen(false);
        setText("");
        void navigate({ to: "/search" });
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [navigate]);

  useEffect(() => {
    let dropIdle = () => {};
    const timer = setTimeout(() => {
      dropIdle = whenIdle(() => void loadPaletteDialog().catch(() => {}));
    }, PRELOAD_AFTER_MS);
    return () => {
      clearTimeout(timer);
      dropIdle();
    };
  }, []);

  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const stop = onWindowEvent(WINDOW_EVENTS.openPalette, () => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        setOpen(true);
      }, OPEN_DELAY_MS);
      timers.add(timer);
    });
    return () => {
      stop();
      timers.forEach(clearTimeout);
    };
  }, []);

  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <PaletteDialog open={open} text={text} onTextChange={setText} onOpenChange={changeOpen} />
    </Suspense>
  );
}
