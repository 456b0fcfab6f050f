// The reader sidebar (288 px): the book's contents, the excerpts made from
// it, and the find panel. Which of the first two tabs is open is kept per
// document; the find tab is never remembered.
import { X } from "lucide-react";
import { useEffect, useRef } from "react";
import type { Card, DocumentSection } from "../ipc";
import type { ReaderChapter } from "./reader_contract";
import { cn } from "../ui/cn";
import { FindPanel, type FindResult } from "./FindPanel";
import { STORAGE_KEYS } from "../lib/storage_keys";

export type SidebarTab = "contents" | "excerpts" | "find";

export interface ContentsEntry {
  id: string;
  label: string;
  depth: number;
  pageText?: string;
  /** The stored chapter that starts at this entry, for the chapter actions. */
  chapter?: ReaderChapter;
}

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

/** A card's line in the excerpt list: its title, else its excerpt. */
function cardLine(card: Card): string {
  const text = (card.displayTitle ?? card.excerptText ?? card.noteMd ?? "").replace(/\s+/g, " ").trim();
  return text || (card.excerptImage ? "Image excerpt" : "Card");
}

const TABS: { tab: SidebarTab; label: string }[] = [
  { tab: "contents", label: "Contents" },
  { tab: "excerpts", label: "Excerpts" },
  { tab: "find", label: "Find" },
];

// The chapter actions of a contents row, shown while it is hovered or focused.
const CHAPTER_ACTION = "rounded bg-card px-1.5 py-0.5 text-xs hover:bg-accent";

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
  search: (query: string, signal: AbortSignal) => Promise<R[]>;
  onFindJump: (result: R) => void;
  onSummarise?: (chapter: ReaderChapter) => void;
  onReadChapter?: (chapter: ReaderChapter) => void;
}

export function ReaderSidebar<R extends FindResult>(props: ReaderSidebarProps<R>) {
  const { tab, onTab, onClose, entries, currentEntryId } = props;
  const current = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (tab === "contents") current.current?.scrollIntoView({ block: "nearest" });
  }, [tab, currentEntryId]);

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
        <div className="min-h-0 flex-1 overflow-y-auto py-1" role="tabpanel" aria-label="Contents">
          {entries.length === 0 ? (
            <p className="p-3 text-sm text-muted-foreground">This source has no table of contents</p>
          ) : (
            entries.map((entry) => (
              <div key={entry.id} className="group relative">
                <button
                  ref={entry.id === currentEntryId ? current : undefined}
                  type="button"
                  aria-current={entry.id === currentEntryId ? "true" : undefined}
                  onClick={() => props.onEntry(entry)}
                  style={{ paddingLeft: 8 + 14 * entry.depth }}
                  className={cn(
                    "flex w-full items-baseline gap-2 py-1 pr-2 text-left text-sm hover:bg-accent",
                    entry.id === currentEntryId && "bg-accent/60 font-medium",
                  )}
                >
                  <span className="min-w-0 flex-1 truncate">{entry.label}</span>
                  {entry.pageText && <span className="shrink-0 text-xs text-muted-foreground">{entry.pageText}</span>}
                </button>
                {entry.chapter && (props.onReadChapter || props.onSummarise) && (
                  <span className="absolute top-0.5 right-1 hidden gap-0.5 group-focus-within:flex group-hover:flex">
                    {props.onReadChapter && (
                      <button
                        type="button"
                        aria-label={`Read “${entry.chapter.title}” aloud`}
                        title="Read this chapter aloud"
                        onClick={() => props.onReadChapter!(entry.chapter!)}
                        className={CHAPTER_ACTION}
                      >
                        Read
                      </button>
                    )}
                    {props.onSummarise && (
                      <button
                        type="button"
                        aria-label={`Summarise “${entry.chapter.title}”`}
                        title="Summarise this chapter"
                        onClick={() => props.onSummarise!(entry.chapter!)}
                        className={CHAPTER_ACTION}
                      >
                        Summarise
                      </button>
                    )}
                  </span>
                )}
              </div>
            ))
          )}
        </div>
      )}
      {tab === "excerpts" && (
        <ul className="min-h-0 flex-1 overflow-y-auto p-1" role="tabpanel" aria-label="Excerpts">
          {props.cards.filter((c) => !c.isGroup).map((card) => (
            <li key={card.id}>
              <button
                type="button"
                onClick={() => props.onCard(card)}
                aria-current={card.id === props.selectedCardId ? "true" : undefined}
                className={cn(
                  "flex w-full items-start gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent",
                  card.id === props.selectedCardId && "bg-accent",
                )}
              >
                <span className="mt-1 size-2.5 shrink-0 rounded-full" style={{ background: `var(--marker-${card.color})` }} />
                <span className="line-clamp-2">{cardLine(card)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {tab === "find" && <FindPanel embedded search={props.search} onJump={props.onFindJump} />}
    </aside>
  );
}
