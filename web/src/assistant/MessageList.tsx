// The conversation of the assistant panel: the stored messages of the open
// thread, the question being answered and the answer as it streams, kept
// scrolled to the end whenever any of them changes. A thread may hold
// thousands of messages, so only those near the view are mounted; each is
// measured as it mounts (an answer's height follows its Markdown, its code
// blocks and the panel's width), and a message measured above the view
// moves the scroll by as much, so what is being read stays where it is.
// The message holding keyboard focus stays mounted while scrolled away.
//
// What it does not own: the runner and the stored messages (the panel's),
// nor how an answer is drawn (`AssistantMessage`).
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useLayoutEffect, useRef, useState } from "react";
import { StreamingMarkdownNote } from "../cards";
import type { ChatMessage, Citation } from "../ipc";
import { useKeptFocusRow } from "../ui/kept_focus_row";
import { Spinner } from "../ui/spinner";
import { AssistantMessage } from "./AssistantMessage";
import { runningParts } from "./threads";
import type { StreamState } from "./use_streaming_request";

/** A first guess at a message's height, px; each is measured once drawn. */
const ESTIMATED_MESSAGE_HEIGHT = 96;
/** Between messages, px. */
const MESSAGE_GAP = 12;
const PENDING_KEY = "\0pending";
const LIVE_KEY = "\0live";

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

export const MessageList = memo(function MessageList({ stored, pending, live, strict, onCitationJump }: MessageListProps) {
  const running = runningParts(pending?.baseline ?? stored.length, stored.length);
  const showPending = pending !== null && running.question;
  const showLive = live.status !== "idle" && (pending === null || running.answer);
  const count = stored.length + (showPending ? 1 : 0) + (showLive ? 1 : 0);
  const keyOf = useCallback(
    (index: number) => (index < stored.length ? stored[index]!.id : index === stored.length && showPending ? PENDING_KEY : LIVE_KEY),
    [stored, showPending],
  );

  const scroller = useRef<HTMLDivElement>(null);
  const { onFocus, onBlur, rangeExtractor } = useKeptFocusRow();
  const passages = useOpenPassages();
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => ESTIMATED_MESSAGE_HEIGHT,
    getItemKey: keyOf,
    overscan: 4,
    gap: MESSAGE_GAP,
    paddingStart: 4,
    paddingEnd: 4,
    rangeExtractor,
  });

  useLayoutEffect(() => {
    if (count > 0) virtualizer.scrollToEnd();
  }, [stored, pending, live.text, count]);

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto" data-testid="assistant-messages" onFocus={onFocus} onBlur={onBlur}>
      {count === 0 && (
        <p className="py-1 text-sm text-muted-foreground">
          Ask about what you are reading. Answers come from this book alone and cite the pages they came from.
        </p>
      )}
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            className="absolute top-0 left-0 flex w-full flex-col"
            style={{ transform: `translateY(${row.start}px)` }}
          >
            {row.index < stored.length ? (
              <StoredMessage
                message={stored[row.index]!}
                strict={strict}
                onCitationJump={onCitationJump}
                passagesOpen={passages.open.has(stored[row.index]!.id)}
                onPassagesOpen={passages.onPassagesOpen}
              />
            ) : row.key === PENDING_KEY ? (
              <Bubble text={pending!.text} />
            ) : (
              <LiveAnswer live={live} />
            )}
          </div>
        ))}
      </div>
    </div>
  );
});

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

// The answer grows at its end while it streams: its settled blocks are
// parsed and drawn once, so a long answer's late pieces cost what its early
// ones did.
function LiveAnswer({ live }: { live: StreamState }) {
  return (
    <div data-testid="assistant-live" className="flex flex-col gap-1 text-sm">
      {live.text !== "" ? (
        <StreamingMarkdownNote source={live.text} />
      ) : (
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
