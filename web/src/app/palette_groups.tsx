// The command palette's groups of items: the card hits, "Go to" (the fixed
// destinations, every notebook and every document), "Help" and "Theme".
// Each item's filter key is made here, once per list of records, and its
// content is drawn only while its row is mounted.
import type { ReactNode } from "react";
import { BookOpen, GraduationCap, Keyboard, LibraryBig, Monitor, Moon, NotebookText, Search, Settings, StickyNote, Sun } from "lucide-react";
import type { CardSearchHit, Document, Notebook } from "../ipc";
import { shortcutLabel } from "../lib/platform";
import type { ThemeChoice } from "../lib/theme";
import { CommandShortcut } from "../ui/command";
import { filterKeyOf } from "../ui/command_model";
import { Snippet } from "../ui/snippet";
import type { WindowedCommandGroup, WindowedCommandItem } from "../ui/windowed_command";

/** Where the palette's items lead; each closes the palette first. */
export interface PaletteActions {
  goTo: (to: "/search" | "/library" | "/review" | "/settings") => void;
  openNotebook: (notebookId: string) => void;
  openDocument: (documentId: string) => void;
  openCard: (card: CardSearchHit["card"]) => void;
  showShortcuts: () => void;
  setTheme: (choice: ThemeChoice) => void;
}

// A card hit shows a title line and up to two lines of snippet.
const CARD_HEIGHT_GUESS = 72;

const THEMES: { choice: ThemeChoice; label: string; icon: typeof Sun }[] = [
  { choice: "light", label: "Light", icon: Sun },
  { choice: "dark", label: "Dark", icon: Moon },
  { choice: "system", label: "Follow system", icon: Monitor },
];

function item(value: string, keywords: string[], render: () => ReactNode, onSelect: () => void): WindowedCommandItem {
  return { value, filterKey: filterKeyOf(keywords), render, onSelect };
}

export function cardItems(hits: readonly CardSearchHit[], actions: PaletteActions): WindowedCommandItem[] {
  return hits.map((hit) => {
    const title = hit.card.displayTitle?.trim() ?? "";
    return {
      ...item(
        "card-" + hit.card.id,
        [],
        () => (
          <>
            <StickyNote className="mt-0.5 self-start" />
            <span className="min-w-0 flex-1">
              {title !== "" && <span className="block truncate font-medium">{title}</span>}
              <Snippet text={hit.snippet} className="line-clamp-2 text-[0.8rem] leading-snug text-muted-foreground" />
            </span>
          </>
        ),
        () => actions.openCard(hit.card),
      ),
      estimatedHeight: CARD_HEIGHT_GUESS,
    };
  });
}

export function destinationItems(actions: PaletteActions): WindowedCommandItem[] {
  return [
    item(
      "go-search",
      ["Search everything"],
      () => (
        <>
          <Search />
          Search everything
          <CommandShortcut>{shortcutLabel("Ctrl Shift F")}</CommandShortcut>
        </>
      ),
      () => actions.goTo("/search"),
    ),
    item("go-library", ["Library"], () => (<><LibraryBig />Library</>), () => actions.goTo("/library")),
    item("go-review", ["Review"], () => (<><GraduationCap />Review</>), () => actions.goTo("/review")),
    item("go-settings", ["Settings"], () => (<><Settings />Settings</>), () => actions.goTo("/settings")),
  ];
}

export function notebookItems(notebooks: readonly Notebook[], actions: PaletteActions): WindowedCommandItem[] {
  return notebooks.map((notebook) =>
    item(
      "notebook-" + notebook.id,
      [notebook.title],
      () => (
        <>
          <NotebookText />
          <span className="truncate">{notebook.title}</span>
        </>
      ),
      () => actions.openNotebook(notebook.id),
    ),
  );
}

export function documentItems(documents: readonly Document[], actions: PaletteActions): WindowedCommandItem[] {
  return documents.map((document) =>
    item(
      "document-" + document.id,
      [document.title, document.authors ?? ""],
      () => (
        <>
          <BookOpen />
          <span className="min-w-0 truncate">{document.title}</span>
          {document.authors && <span className="ml-auto max-w-[40%] truncate text-xs text-muted-foreground">{document.authors}</span>}
        </>
      ),
      () => actions.openDocument(document.id),
    ),
  );
}

export function helpGroup(actions: PaletteActions): WindowedCommandGroup {
  return {
    id: "help",
    heading: "Help",
    items: [item("help-shortcuts", ["Keyboard shortcuts"], () => (<><Keyboard />Keyboard shortcuts</>), actions.showShortcuts)],
  };
}

export function themeGroup(actions: PaletteActions): WindowedCommandGroup {
  return {
    id: "theme",
    heading: "Theme",
    items: THEMES.map(({ choice, label, icon: Icon }) =>
      item("theme-" + choice, [label], () => (<><Icon />{label}</>), () => actions.setTheme(choice)),
    ),
  };
}
