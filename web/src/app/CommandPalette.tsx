// The command palette: quick navigation, theme and help commands, and card
// search once two characters are typed. Ctrl/⌘ K toggles it anywhere;
// Ctrl/⌘ Shift F closes it and goes to the search screen; the rail's button
// opens it through the window event WINDOW_EVENTS.openPalette.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { defaultFilter } from "cmdk";
import { BookOpen, GraduationCap, Keyboard, LibraryBig, Monitor, Moon, NotebookText, Search, Settings, StickyNote, Sun } from "lucide-react";
import { Dialog as DialogPrimitive } from "radix-ui";
import { queries } from "../ipc";
import { isChord } from "../lib/keys";
import { setTheme, type ThemeChoice } from "../lib/theme";
import { Button } from "../ui/button";
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList, CommandShortcut } from "../ui/command";
import { DialogContent } from "../ui/dialog";
import { shortcutLabel } from "../lib/platform";
import { Snippet } from "../ui/snippet";
import { Spinner } from "../ui/spinner";
import { paletteEmptyText, searchesCards, type CardSearchStatus } from "./palette_search";
import { openShortcutReference } from "../shortcuts/ShortcutReferenceDialog";
import { onWindowEvent, WINDOW_EVENTS } from "../lib/window_events";

// The rail's button waits this long before opening, so its own click and
// tooltip have finished with the focus.
const OPEN_DELAY_MS = 50;

/** Items filter by their keywords only: their values carry ids. */
function byKeywords(_value: string, search: string, keywords?: string[]): number {
  return defaultFilter(keywords?.join(" ") ?? "", search);
}

const THEMES: { choice: ThemeChoice; label: string; icon: typeof Sun }[] = [
  { choice: "light", label: "Light", icon: Sun },
  { choice: "dark", label: "Dark", icon: Moon },
  { choice: "system", label: "Follow system", icon: Monitor },
];

export function CommandPalette() {
  const [open, setOpen] = useState(false);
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

  const searching = searchesCards(text);
  const cardSearch = useQuery(queries.cardSearch(text, open && searching));
  const notebooks = useQuery({ ...queries.notebooks(), enabled: open });
  const documents = useQuery({ ...queries.documents(), enabled: open });

  const status: CardSearchStatus = !searching
    ? "idle"
    : cardSearch.isFetching
      ? "searching"
      : cardSearch.isError
        ? "failed"
        : "done";
  const hits = searching ? (cardSearch.data ?? []) : [];

  const run = (action: () => void) => {
    changeOpen(false);
    action();
  };

  return (
    <DialogPrimitive.Root open={open} onOpenChange={changeOpen}>
      <DialogContent
        showClose={false}
        aria-describedby={undefined}
        placement="top"
        width="lg"
        data-testid="command-palette"
      >
        <DialogPrimitive.Title className="sr-only">Command palette</DialogPrimitive.Title>
        <Command shouldFilter={!searching} filter={byKeywords} loop>
          <CommandInput value={text} onValueChange={setText} placeholder="Search cards, jump anywhere…" />
          <CommandList>
            <CommandEmpty>{paletteEmptyText(text, status)}</CommandEmpty>

            {hits.length > 0 && (
              <CommandGroup heading="Cards">
                {hits.map((hit) => {
                  const title = hit.card.displayTitle?.trim() ?? "";
                  return (
                    <CommandItem
                      key={hit.card.id}
                      value={"card-" + hit.card.id}
                      onSelect={() =>
                        run(() =>
                          void navigate({
                            to: "/notebook/$notebookId",
                            params: { notebookId: hit.card.notebookId },
                            search: { card: hit.card.id },
                          }),
                        )
                      }
                    >
                      <StickyNote className="mt-0.5 self-start" />
                      <span className="min-w-0 flex-1">
                        {title !== "" && <span className="block truncate font-medium">{title}</span>}
                        <Snippet text={hit.snippet} className="line-clamp-2 text-[0.8rem] leading-snug text-muted-foreground" />
                      </span>
                    </CommandItem>
                  );
                })}
              </CommandGroup>
            )}

            <CommandGroup heading="Go to">
              <CommandItem value="go-search" keywords={["Search everything"]} onSelect={() => run(() => void navigate({ to: "/search" }))}>
                <Search />
                Search everything
                <CommandShortcut>{shortcutLabel("Ctrl Shift F")}</CommandShortcut>
              </CommandItem>
              <CommandItem value="go-library" keywords={["Library"]} onSelect={() => run(() => void navigate({ to: "/library" }))}>
                <LibraryBig />
                Library
              </CommandItem>
              <CommandItem value="go-review" keywords={["Review"]} onSelect={() => run(() => void navigate({ to: "/review" }))}>
                <GraduationCap />
                Review
              </CommandItem>
              <CommandItem value="go-settings" keywords={["Settings"]} onSelect={() => run(() => void navigate({ to: "/settings" }))}>
                <Settings />
                Settings
              </CommandItem>
              {(notebooks.data ?? []).map((notebook) => (
                <CommandItem
                  key={notebook.id}
                  value={"notebook-" + notebook.id}
                  keywords={[notebook.title]}
                  onSelect={() =>
                    run(() => void navigate({ to: "/notebook/$notebookId", params: { notebookId: notebook.id }, search: {} }))
                  }
                >
                  <NotebookText />
                  <span className="truncate">{notebook.title}</span>
                </CommandItem>
              ))}
              {(documents.data ?? []).map((document) => (
                <CommandItem
                  key={document.id}
                  value={"document-" + document.id}
                  keywords={[document.title, document.authors ?? ""]}
                  onSelect={() =>
                    run(() => void navigate({ to: "/document/$documentId", params: { documentId: document.id }, search: {} }))
                  }
                >
                  <BookOpen />
                  <span className="min-w-0 truncate">{document.title}</span>
                  {document.authors && <span className="ml-auto max-w-[40%] truncate text-xs text-muted-foreground">{document.authors}</span>}
                </CommandItem>
              ))}
            </CommandGroup>

            <CommandGroup heading="Help">
              <CommandItem
                value="help-shortcuts"
                keywords={["Keyboard shortcuts"]}
                onSelect={() => run(() => setTimeout(openShortcutReference, 0))}
              >
                <Keyboard />
                Keyboard shortcuts
              </CommandItem>
            </CommandGroup>

            <CommandGroup heading="Theme">
              {THEMES.map(({ choice, label, icon: Icon }) => (
                <CommandItem key={choice} value={"theme-" + choice} keywords={[label]} onSelect={() => run(() => setTheme(choice))}>
                  <Icon />
                  {label}
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>

          {status === "searching" && (
            <div role="status" aria-live="polite" className="flex items-center gap-2 border-t border-border px-4 py-2 text-xs text-muted-foreground">
              <Spinner className="size-3.5" />
              Searching cards…
            </div>
          )}
          {status === "failed" && (
            <div className="flex items-center justify-between gap-2 border-t border-border px-4 py-1.5 text-xs text-muted-foreground">
              <span>Card search unavailable</span>
              <Button variant="ghost" size="xs" onClick={() => void cardSearch.refetch()}>
                Retry
              </Button>
            </div>
          )}
        </Command>
      </DialogContent>
    </DialogPrimitive.Root>
  );
}
