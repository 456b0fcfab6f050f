// One stored answer of the assistant: its Markdown as React text, with a
// chip for every marker that names one of its citations, the notice when it
// cites nothing, and the list of cited passages; a very long answer is drawn
// a part at a time by a list that mounts only what is near its view
// (`AssistantMessagePart`). Whatever the model wrote, markup included,
// reaches the page as text.
import { Info } from "lucide-react";
import { Fragment, memo, useMemo, useState } from "react";
import { MarkdownBlocks, MarkdownNote, type Decorate, type NotePart } from "../cards";
import type { ChatMessage, Citation } from "../ipc";
import { cn } from "../ui/cn";
import { isUnsupportedAnswer, splitCitationMarkers } from "./citations";
import { formatPageRange } from "./threads";

export interface AssistantMessageProps {
  message: ChatMessage;
  /** The settings' `strict`: answers only from the sources. */
  strict: boolean;
  onCitationJump: (citation: Citation) => void;
  /** Whether the cited passages are listed, when the owner keeps it (a long
   * conversation unmounts the messages out of view); else the message does. */
  passagesOpen?: boolean;
  onPassagesOpen?: (messageId: string, open: boolean) => void;
}

const pageLabel = (citation: Citation) => formatPageRange(citation.pageStart, citation.pageEnd);

export function CitationChip({ citation, onJump }: { citation: Citation; onJump: (citation: Citation) => void }) {
  return (
    <button
      type="button"
      data-testid="citation-chip"
      title={citation.title + " — " + pageLabel(citation)}
      onClick={() => onJump(citation)}
      className="mx-0.5 inline-flex h-4 min-w-4 items-center justify-center rounded bg-accent px-1 align-baseline font-mono text-[10px] leading-none text-accent-foreground hover:bg-primary hover:text-primary-foreground"
    >
      {citation.index}
    </button>
  );
}

/** Draws every citation marker of a plain run as the chip of its citation
 * (a marker naming no citation stays text); the same function while the
 * message's citations and the jump are. */
function useCitationDecorate(citations: readonly Citation[], onCitationJump: (citation: Citation) => void): Decorate {
  return useMemo(() => {
    const maxIndex = maxCitation(citations);
    const byIndex = new Map(citations.map((c) => [c.index, c]));
    return (text, key, kind) => {
      if (kind !== "text") return text;
      return splitCitationMarkers(text, maxIndex).map((segment, i) => {
        if (segment.kind === "text") return <Fragment key={key + ":" + i}>{segment.text}</Fragment>;
        const citation = byIndex.get(segment.index);
        if (!citation) return <Fragment key={key + ":" + i}>{"[" + segment.index + "]"}</Fragment>;
        return <CitationChip key={key + ":" + i} citation={citation} onJump={onCitationJump} />;
      });
    };
  }, [citations, onCitationJump]);
}

const maxCitation = (citations: readonly Citation[]) => citations.reduce((max, c) => Math.max(max, c.index), 0);

const MESSAGE_CLASS = "flex flex-col gap-1.5 text-sm";

export function AssistantMessage({ message, strict, onCitationJump, passagesOpen, onPassagesOpen }: AssistantMessageProps) {
  const decorate = useCitationDecorate(message.citations, onCitationJump);
  return (
    <div data-testid="assistant-message" className={MESSAGE_CLASS}>
      <MarkdownNote source={message.content} decorate={decorate} />
      <AnswerFooter message={message} strict={strict} onCitationJump={onCitationJump} passagesOpen={passagesOpen} onPassagesOpen={onPassagesOpen} />
    </div>
  );
}

/** One part of a long stored answer, drawn where a list shows only the
 * parts near its view; the last part ends with what follows the answer's
 * text, and carries the message's test id, as a short answer does. */
export const AssistantMessagePart = memo(function AssistantMessagePart({
  part,
  last,
  ...props
}: AssistantMessageProps & { part: NotePart; last: boolean }) {
  const decorate = useCitationDecorate(props.message.citations, props.onCitationJump);
  return (
    <div data-testid={last ? "assistant-message" : "assistant-message-part"} className={MESSAGE_CLASS}>
      <MarkdownBlocks blocks={part.blocks} first={part.first} piece={part.piece} decorate={decorate} />
      {last && <AnswerFooter {...props} />}
    </div>
  );
});

/** What follows an answer's text: the notice when it cites nothing, and
 * the list of its cited passages. */
function AnswerFooter({ message, strict, onCitationJump, passagesOpen, onPassagesOpen }: AssistantMessageProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = passagesOpen ?? ownOpen;
  const setOpen = (next: boolean) => (onPassagesOpen ? onPassagesOpen(message.id, next) : setOwnOpen(next));
  const citations = message.citations;
  const unsupported = useMemo(() => isUnsupportedAnswer(message.content, maxCitation(citations)), [message.content, citations]);
  return (
    <>
      {unsupported ? (
        <p className="flex items-start gap-1.5 rounded-md bg-muted px-2 py-1.5 text-xs text-muted-foreground">
          <Info className="mt-px size-3.5 shrink-0" aria-hidden />
          Nothing in this book supports this — treat it as the model talking.
        </p>
      ) : (
        !strict && <p className="text-xs text-faint">Sentences without a citation are the model's own, not your sources'.</p>
      )}
      {citations.length > 0 && (
        <div className="flex flex-col gap-1">
          <button
            type="button"
            aria-expanded={open}
            onClick={() => setOpen(!open)}
            className="self-start text-xs font-medium text-muted-foreground hover:text-foreground"
          >
            {(open ? "Hide" : "Show") + " " + citations.length + " passages"}
          </button>
          {open && (
            <ul className="flex flex-col gap-1">
              {citations.map((citation) => (
                <li key={citation.index}>
                  <button
                    type="button"
                    onClick={() => onCitationJump(citation)}
                    className={cn("w-full rounded-md border border-border px-2 py-1.5 text-left hover:bg-accent")}
                  >
                    <span className="block truncate text-xs font-medium">
                      {"[" + citation.index + "] " + citation.title + " —" + " " + pageLabel(citation)}
                    </span>
                    <span className="line-clamp-3 text-xs text-muted-foreground">{citation.text}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </>
  );
}
