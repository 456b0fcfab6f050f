// The command palette's dialog: quick navigation, theme and help commands,
// and card search once two characters are typed. Its keys and open state
// are CommandPalette's, which loads this on the first opening.
import { useMemo, useRef } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Dialog as DialogPrimitive } from "radix-ui";
import { queries } from "../ipc";
import { setTheme } from "../lib/theme";
import { Button } from "../ui/button";
import { DialogContent } from "../ui/dialog";
import { focusedElement, noteDialogOpener } from "../ui/menu_opener";
import { Spinner } from "../ui/spinner";
import { WindowedCommand, type WindowedCommandGroup } from "../ui/windowed_command";
import { cardItems, destinationItems, documentItems, helpGroup, notebookItems, themeGroup, type PaletteActions } from "./palette_groups";
import { paletteEmptyText, searchesCards, type CardSearchStatus } from "./palette_search";
import { openShortcutReference } from "../shortcuts/ShortcutReferenceDialog";

export interface PaletteDialogProps {
  open: boolean;
  text: string;
  onTextChange: (text: string) => void;
  /** Closing also clears the text. */
  onOpenChange: (open: boolean) => void;
}

export function PaletteDialog({ open, text, onTextChange, onOpenChange }: PaletteDialogProps) {
  const navigate = useNavigate();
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
  const hits = searching ? cardSearch.data : undefined;

  // The items are made again only when their records change, not at every
  // keystroke: the actions read the current navigate through a ref.
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const closeRef = useRef(onOpenChange);
  closeRef.current = onOpenChange;
  // What held the focus as the palette opened: a dialog the palette opens
  // as it closes gives the focus back there, not to the palette's field.
  const openerRef = useRef<HTMLElement | null>(null);
  const wasOpenRef = useRef(false);
  if (open && !wasOpenRef.current) openerRef.current = focusedElement();
  wasOpenRef.current = open;
  const actions = useMemo<PaletteActions>(() => {
    const run = (action: () => void) => {
      closeRef.current(false);
      action();
    };
    return {
      goTo: (to) => run(() => void navigateRef.current({ to })),
      openNotebook: (notebookId) => run(() => void navigateRef.current({ to: "/notebook/$notebookId", params: { notebookId }, search: {} })),
      openDocument: (documentId) => run(() => void navigateRef.current({ to: "/document/$documentId", params: { documentId }, search: {} })),
      openCard: (card) =>
        run(() => void navigateRef.current({ to: "/notebook/$notebookId", params: { notebookId: card.notebookId }, search: { card: card.id } })),
      showShortcuts: () =>
        run(() => {
          const opener = openerRef.current;
          setTimeout(() => {
            noteDialogOpener(opener);
            openShortcutReference();
          }, 0);
        }),
      setTheme: (choice) => run(() => setTheme(choice)),
    };
  }, []);
  const cards = useMemo(() => cardItems(hits ?? [], actions), [hits, actions]);
  const destinations = useMemo(() => destinationItems(actions), [actions]);
  const notebookRows = useMemo(() => notebookItems(notebooks.data ?? [], actions), [notebooks.data, actions]);
  const documentRows = useMemo(() => documentItems(documents.data ?? [], actions), [documents.data, actions]);
  const groups = useMemo<WindowedCommandGroup[]>(
    () => [
      { id: "cards", heading: "Cards", items: cards },
      { id: "go-to", heading: "Go to", items: [...destinations, ...notebookRows, ...documentRows] },
      helpGroup(actions),
      themeGroup(actions),
    ],
    [cards, destinations, notebookRows, documentRows, actions],
  );

  return (
    <DialogPrimitive.Root open={open} onOpenChange={onOpenChange}>
      <DialogContent
        showClose={false}
        aria-describedby={undefined}
        placement="top"
        width="lg"
        data-testid="command-palette"
      >
        <DialogPrimitive.Title className="sr-only">Command palette</DialogPrimitive.Title>
        <WindowedCommand
          text={text}
          onTextChange={onTextChange}
          placeholder="Search cards, jump anywhere…"
          groups={groups}
          filtering={!searching}
          emptyText={paletteEmptyText(text, status)}
          loop
        >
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
        </WindowedCommand>
      </DialogContent>
    </DialogPrimitive.Root>
  );
}
