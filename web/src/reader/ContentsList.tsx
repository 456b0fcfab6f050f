// The Contents tab of the reader sidebar: the document's outline, one row
// per entry, the current one marked and kept in view, with the chapter
// actions of an entry that carries a stored chapter.
//
// Only the rows near the view are in the page: a dictionary's or a
// reference work's Contents holds tens of thousands of entries, and drawing
// every one held the reader for seconds each time the tab opened or the
// current entry moved. Rows have one line each; the row holding the keyboard
// focus stays mounted while the list scrolls away from it.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useMemo, useRef } from "react";
import type { ReaderChapter } from "./reader_contract";
import { cn } from "../ui/cn";
import { useKeptFocusRow } from "../ui/kept_focus_row";

// A row's height (one line of text-sm and its padding), the first guess
// until a row is measured.
const ROW_HEIGHT = 28;
// The list's room above its first row and below its last, laid out by the
// windowing itself: a padding of the scroller the windowing does not know
// of leaves a row scrolled into view at the bottom edge cut by as much.
const LIST_PADDING = 4;

// The chapter actions of a contents row, shown while it is hovered or focused.
const CHAPTER_ACTION = "rounded bg-card px-1.5 py-0.5 text-xs hover:bg-accent";

export interface ContentsEntry {
  id: string;
  label: string;
  depth: number;
  pageText?: string;
  /** The stored chapter that starts at this entry, for the chapter actions. */
  chapter?: ReaderChapter;
}

export interface ContentsListProps {
  entries: ContentsEntry[];
  currentEntryId: string | null;
  onEntry: (entry: ContentsEntry) => void;
  onSummarise?: (chapter: ReaderChapter) => void;
  onReadChapter?: (chapter: ReaderChapter) => void;
}

export function ContentsList({ entries, currentEntryId, onEntry, onSummarise, onReadChapter }: ContentsListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const kept = useKeptFocusRow();
  const virtualizer = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    rangeExtractor: kept.rangeExtractor,
    overscan: 10,
    paddingStart: LIST_PADDING,
    paddingEnd: LIST_PADDING,
  });

  const current = useMemo(() => entries.findIndex((entry) => entry.id === currentEntryId), [entries, currentEntryId]);
  useEffect(() => {
    if (current >= 0 && current < entries.length) virtualizer.scrollToIndex(current, { align: "auto" });
    // Deliberately not on every input: only when the current entry moves.
  }, [current, entries.length]);

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto" role="tabpanel" aria-label="Contents" onFocus={kept.onFocus} onBlur={kept.onBlur}>
      {entries.length === 0 ? (
        <p className="px-3 py-4 text-sm text-muted-foreground">This source has no table of contents</p>
      ) : (
        <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const entry = entries[item.index]!;
            const isCurrent = entry.id === currentEntryId;
            return (
              <div
                key={entry.id}
                data-index={item.index}
                ref={virtualizer.measureElement}
                className="group absolute left-0 w-full"
                style={{ top: item.start }}
              >
                <button
                  type="button"
                  aria-current={isCurrent ? "true" : undefined}
                  onClick={() => onEntry(entry)}
                  style={{ paddingLeft: 8 + 14 * entry.depth }}
                  className={cn("flex w-full items-baseline gap-2 py-1 pr-2 text-left text-sm hover:bg-accent", isCurrent && "bg-accent/60 font-medium")}
                >
                  <span className="min-w-0 flex-1 truncate">{entry.label}</span>
                  {entry.pageText && <span className="shrink-0 text-xs text-muted-foreground">{entry.pageText}</span>}
                </button>
                {entry.chapter && (onReadChapter || onSummarise) && (
                  <span className="absolute top-0.5 right-1 hidden gap-0.5 group-focus-within:flex group-hover:flex">
                    {onReadChapter && (
                      <button
                        type="button"
                        aria-label={`Read “${entry.chapter.title}” aloud`}
                        title="Read this chapter aloud"
                        onClick={() => onReadChapter(entry.chapter!)}
                        className={CHAPTER_ACTION}
                      >
                        Read
                      </button>
                    )}
                    {onSummarise && (
                      <button
                        type="button"
                        aria-label={`Summarise “${entry.chapter.title}”`}
                        title="Summarise this chapter"
                        onClick={() => onSummarise(entry.chapter!)}
                        className={CHAPTER_ACTION}
                      >
                        Summarise
                      </button>
                    )}
                  </span>
                )}
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
