// The conversation of the assistant panel: the stored messages of the open
// thread, the question being answered and the answer as it streams, kept
// scrolled to the end whenever any of them changes. A thread may hold
// thousands of messages, and one answer half a million blocks, so only the
// rows near the view are mounted: a message is a row, a long answer a row
// per part of its blocks (`conversation_rows.ts`). Each row is measured as
// it mounts (an answer's height follows its Markdown, its code blocks and
// the panel's width), and a row measured above the view moves the scroll by
// as much, so what is being read stays where it is. The row holding
// keyboard focus, and the end of the answer streaming in, stay mounted
// while scrolled away.
//
// What it does not own: the runner and the stored messages (the panel's),
// nor how an answer is drawn (`AssistantMessage`).
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { GrowingNote, MarkdownBlocks, READ_SLICE, type GrowingNoteView, type NotePart } from "../cards";
import type { ChatMessage, Citation } from "../ipc";
import { cn } from "../ui/cn";
import { useKeptFocusRow } from "../ui/kept_focus_row";
import { Spinner } from "../ui/spinner";
import { AssistantMessage, AssistantMessagePart } from "./AssistantMessage";
import { AnswerParts, PENDING_KEY, continues, estimateRowHeight, liveRows, rowPart, type ConversationRow } from "./conversation_rows";
import type { PieceJoin } from "./copied_text";
import { PIECE_JOINS_ATTRIBUTE, copyAcrossPieces } from "./copy_across_pieces";
import { runningParts } from "./threads";
import type { StreamState } from "./use_streaming_request";

/** Between messages, px (the rows' bottom padding, `pb-3`). */
const MESSAGE_GAP = 12;
/** Between the parts of one answer, px: the note's own gap (`pb-1.5`). */
const PART_GAP = 6;
/** The width guessed at before the list is laid out, px. */
const GUESSED_WIDTH = 360;

export interface PendingQuestion {
  text: string;
  /** The thread's message count when it was sent. */
  baseline: number;
}

export interface MessageListProps {
  stored: readonly ChatMessage[];
  pending: PendingQuestion | null;
  live: StreamState;
  strict: boolean;
  onCitationJump: (citation: Citation) => void;
}

/** Which answers list their cited passages, kept here since a message
 * scrolled out of view is unmounted. */
function useOpenPassages() {
  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set());
  const onPassagesOpen = useCallback((messageId: string, shown: boolean) => {
    setOpen((current) => {
      const next = new Set(current);
      if (shown) next.add(messageId);
      else next.delete(messageId);
      return next;
    });
  }, []);
  return { open, onPassagesOpen };
}

/** How the piece a part draws goes on in the next row, if it does. */
function pieceJoin(part: NotePart | null): PieceJoin {
  if (!part?.piece?.more) return null;
  return part.blocks[0]?.kind === "code" ? "code" : "text";
}

/** Calls `next` at the next frame; returns the function that calls it off. */
function atNextFrame(next: () => void): () => void {
  if (typeof requestAnimationFrame === "function") {
    const frame = requestAnimationFrame(next);
    return () => cancelAnimationFrame(frame);
  }
  const timer = setTimeout(next, 16);
  return () => clearTimeout(timer);
}

/** The rows of the conversation: the stored messages (a long answer's
 * parts read once), the pending question and the live answer's parts (read
 * from its last settled block at each piece). An answer of megabytes is
 * read a slice a frame, the list drawing again until every text is read
 * whole. The rows change only when rows come or go; what a live row draws
 * is read from `view`. */
function useConversationRows(stored: readonly ChatMessage[], pending: PendingQuestion | null, live: StreamState) {
  const growing = useRef<GrowingNote | null>(null);
  growing.current ??= new GrowingNote();
  const answers = useRef<AnswerParts | null>(null);
  answers.current ??= new AnswerParts();
  // The stored answer that just streamed takes the live answer's note, and
  // the next answer gets a note of its own.
  const handOver = useCallback((content: string) => {
    const note = growing.current!;
    if (!note.reads(content)) return null;
    growing.current = new GrowingNote();
    return note;
  }, []);
  const [reading, readOn] = useState(0);
  const storedRows = useMemo(() => answers.current!.rows(stored, handOver, READ_SLICE), [stored, handOver, reading]);
  const note = growing.current;

  const running = runningParts(pending?.baseline ?? stored.length, stored.length);
  const showPending = pending !== null && running.question;
  const showLive = live.status !== "idle" && (pending === null || running.answer);
  const view = showLive ? note.read(live.text, undefined, READ_SLICE) : null;
  const liveParts = view === null ? -1 : view.parts.length;
  const rows = useMemo(() => {
    const extra: ConversationRow[] = showPending ? [{ kind: "pending", key: PENDING_KEY }] : [];
    return storedRows.rows.concat(extra, liveParts < 0 ? [] : liveRows(liveParts));
  }, [storedRows, showPending, liveParts]);
  const behind = !storedRows.complete || (view !== null && !view.complete);
  useEffect(() => (behind ? atNextFrame(() => readOn((n) => n + 1)) : undefined));
  return { rows, view };
}

export const MessageList = memo(function MessageList({ stored, pending, live, strict, onCitationJump }: MessageListProps) {
  const { rows, view } = useConversationRows(stored, pending, live);
  const count = rows.length;
  const latest = useRef({ rows, view });
  latest.current = { rows, view };
  const keyOf = useCallback((index: number) => rows[index]!.key, [rows]);

  const scroller = useRef<HTMLDivElement>(null);
  const estimateSize = useCallback(
    (index: number) => {
      const { rows, view } = latest.current;
      const row = rows[index]!;
      return estimateRowHeight(row, rowPart(row, view), scroller.current?.clientWidth || GUESSED_WIDTH, MESSAGE_GAP, PART_GAP);
    },
    [],
  );
  // The live answer's end stays mounted: it is where the list scrolls to.
  const withLiveEnd = useCallback((range: Range) => {
    const rows = defaultRangeExtractor(range);
    const end = range.count - 1;
    return latest.current.rows[end]?.kind === "live" && !rows.includes(end) ? [...rows, end] : rows;
  }, []);
  const { onFocus, onBlur, rangeExtractor } = useKeptFocusRow(withLiveEnd);
  const passages = useOpenPassages();
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize,
    getItemKey: keyOf,
    overscan: 4,
    paddingStart: 4,
    paddingEnd: 4,
    rangeExtractor,
  });

  useLayoutEffect(() => {
    if (count > 0) virtualizer.scrollToEnd();
  }, [stored, pending, live.text, count, view]);

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto" data-testid="assistant-messages" onFocus={onFocus} onBlur={onBlur} onCopy={copyAcrossPieces}>
      {count === 0 && (
        <p className="py-1 text-sm text-muted-foreground">
          Ask about what you are reading. Answers come from this book alone and cite the pages they came from.
        </p>
      )}
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index]!;
          const join = pieceJoin(rowPart(row, view));
          // The pieces of one long block join with no gap: they read as one.
          const gap = item.index === count - 1 || join !== null ? null : continues(row) ? "pb-1.5" : "pb-3";
          return (
            <div
              key={item.key}
              data-index={item.index}
              {...{ [PIECE_JOINS_ATTRIBUTE]: join ?? undefined }}
              ref={virtualizer.measureElement}
              className={cn("absolute top-0 left-0 flex w-full flex-col", gap)}
              style={{ transform: `translateY(${item.start}px)` }}
            >
              <Row
                row={row}
                pending={pending}
                live={live}
                view={view}
                strict={strict}
                onCitationJump={onCitationJump}
                passagesOpen={row.kind === "message" || row.kind === "answer-part" ? passages.open.has(row.message.id) : false}
                onPassagesOpen={passages.onPassagesOpen}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
});

function Row({
  row,
  pending,
  live,
  view,
  ...shared
}: {
  row: ConversationRow;
  pending: PendingQuestion | null;
  live: StreamState;
  view: GrowingNoteView | null;
  strict: boolean;
  onCitationJump: (citation: Citation) => void;
  passagesOpen: boolean;
  onPassagesOpen: (messageId: string, open: boolean) => void;
}) {
  switch (row.kind) {
    case "message":
      return <StoredMessage message={row.message} {...shared} />;
    case "answer-part":
      return <AssistantMessagePart message={row.message} part={row.part} last={row.last} {...shared} />;
    case "pending":
      return <Bubble text={pending!.text} />;
    case "live-part":
      return <LivePart part={rowPart(row, view)!} />;
    case "live":
      return <LiveAnswer live={live} part={rowPart(row, view)} blocks={view?.total ?? 0} />;
  }
}

// Scrolling and every streamed piece render the list again; a stored
// answer's Markdown is parsed again only when the message changes.
const StoredMessage = memo(function StoredMessage({
  message,
  strict,
  onCitationJump,
  passagesOpen,
  onPassagesOpen,
}: {
  message: ChatMessage;
  strict: boolean;
  onCitationJump: (citation: Citation) => void;
  passagesOpen: boolean;
  onPassagesOpen: (messageId: string, open: boolean) => void;
}) {
  return message.role === "user" ? (
    <Bubble text={message.content} />
  ) : (
    <AssistantMessage message={message} strict={strict} onCitationJump={onCitationJump} passagesOpen={passagesOpen} onPassagesOpen={onPassagesOpen} />
  );
});

const LIVE_CLASS = "flex flex-col gap-1 text-sm";

// A part of the answer streaming in that no piece can change any more is
// drawn once; the list passes over it while the pieces arrive.
const LivePart = memo(function LivePart({ part }: { part: NotePart }) {
  return (
    <div data-testid="assistant-live-part" className={LIVE_CLASS}>
      <MarkdownBlocks blocks={part.blocks} first={part.first} piece={part.piece} />
    </div>
  );
});

// The end of the answer as it streams: its last part, or while nothing has
// come the spinner, and after a failure the error. `blocks` counts the
// answer's blocks so far, drawn or not.
function LiveAnswer({ live, part, blocks }: { live: StreamState; part: NotePart | null; blocks: number }) {
  return (
    <div data-testid="assistant-live" data-blocks={blocks} className={LIVE_CLASS}>
      {part !== null && part.blocks.length > 0 ? (
        <MarkdownBlocks blocks={part.blocks} first={part.first} piece={part.piece} />
      ) : (
        live.text === "" &&
        live.status === "streaming" && (
          <p className="flex items-center gap-2 text-muted-foreground">
            <Spinner label="Thinking" /> Reading your sources…
          </p>
        )
      )}
      {live.status === "error" && <p className="text-destructive">{live.message}</p>}
    </div>
  );
}

function Bubble({ text }: { text: string }) {
  return (
    <p data-testid="user-message" className="self-end rounded-lg bg-secondary px-3 py-1.5 text-sm whitespace-pre-wrap text-secondary-foreground">
      {text}
    </p>
  );
}
