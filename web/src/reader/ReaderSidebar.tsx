// The reader sidebar (288 px): the book's contents, the excerpts made from
// it, and the find panel. Which of the first two tabs is open is kept per
// document; the find tab is never remembered.
import { X } from "lucide-react";
import type { Card, DocumentSection } from "../ipc";
import type { ReaderChapter } from "./reader_contract";
import { cn } from "../ui/cn";
import { ContentsList, type ContentsEntry } from "./ContentsList";
import { FindPanel, type FindResult, type FindSearch } from "./FindPanel";
import { SidebarExcerpts } from "./SidebarExcerpts";
import { STORAGE_KEYS } from "../lib/storage_keys";

export type SidebarTab = "contents" | "excerpts" | "find";

export type { ContentsEntry };

/** A stored chapter as the reader hands it on. */
export function readerChapter(section: DocumentSection): ReaderChapter {
  return { title: section.heading, startPage: section.pageStart, endPage: section.pageEnd };
}

/** The stored tab of a document's sidebar, or null when it is closed. */
export function readSidebarTab(documentId: string): SidebarTab | null {
  try {
    const value = globalThis.localStorage?.getItem(STORAGE_KEYS.readerSidebar(documentId));
    return value === "contents" || value === "excerpts" ? value : null;
  } catch {
    return null;
  }
}

/** Stores the open tab ("find" writes nothing); null removes the key. */
export function writeSidebarTab(documentId: string, tab: SidebarTab | null): void {
  try {
    if (tab === null) globalThis.localStorage?.removeItem(STORAGE_KEYS.readerSidebar(documentId));
    else if (tab !== "find") globalThis.localStorage?.setItem(STORAGE_KEYS.readerSidebar(documentId), tab);
  } catch {
    // preference only
  }
}

const TABS: { tab: SidebarTab; label: string }[] = [
  { tab: "contents", label: "Contents" },
  { tab: "excerpts", label: "Excerpts" },
  { tab: "find", label: "Find" },
];

export interface ReaderSidebarProps<R extends FindResult> {
  tab: SidebarTab;
  onTab: (tab: SidebarTab) => void;
  onClose: () => void;
  entries: ContentsEntry[];
  currentEntryId: string | null;
  onEntry: (entry: ContentsEntry) => void;
  cards: Card[];
  selectedCardId: string | null;
  onCard: (card: Card) => void;
  search: FindSearch<R>;
  onFindJump: (result: R) => void;
  onSummarise?: (chapter: ReaderChapter) => void;
  onReadChapter?: (chapter: ReaderChapter) => void;
}

export function ReaderSidebar<R extends FindResult>(props: ReaderSidebarProps<R>) {
  const { tab, onTab, onClose, entries, currentEntryId } = props;
  return (
    <aside aria-label="Reader sidebar" className="flex h-full w-[288px] shrink-0 flex-col border-r border-border bg-card">
      <div className="flex items-center gap-1 border-b border-border p-1.5" role="tablist">
        {TABS.map(({ tab: t, label }) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={tab === t}
            onClick={() => onTab(t)}
            className={cn("rounded-md px-2 py-1 text-sm", tab === t ? "bg-accent font-medium" : "text-muted-foreground hover:bg-accent")}
          >
            {label}
          </button>
        ))}
        <button type="button" aria-label="Close reader sidebar" onClick={onClose} className="ml-auto rounded p-1 hover:bg-accent">
          <X className="size-4" />
        </button>
      </div>
      {tab === "contents" && (
        <ContentsList
          entries={entries}
          currentEntryId={currentEntryId}
          onEntry={props.onEntry}
          onSummarise={props.onSummarise}
          onReadChapter={props.onReadChapter}
        />
      )}
      {tab === "excerpts" && <SidebarExcerpts cards={props.cards} selectedCardId={props.selectedCardId} onCard={props.onCard} />}
      {tab === "find" && <FindPanel embedded search={props.search} onJump={props.onFindJump} />}
    </aside>
  );
}
