// A note rendered from the note dialect's blocks and spans as React
// elements: every piece of the note reaches the page as text, so markup
// typed into a note is shown as the characters it is. Links are display
// only; the page never follows them.
import { Fragment, memo, type ReactNode } from "react";
import { cn } from "../ui/cn";
import { parseInlineSpans, parseMarkdownBlocks, type MarkdownBlock } from "./markdown";

/** Where a run of text sits: plain, or inside one of the inline marks. */
export type RunKind = "text" | "strong" | "strike" | "emphasis" | "link";

/** Receives every plain run of text with a key unique in the note and
 * returns what to show in its place (other screens highlight with it). */
export type Decorate = (text: string, key: string, kind: RunKind) => ReactNode;

const HEADING_TAG = { 1: "h4", 2: "h5", 3: "h6" } as const;
const HEADING_CLASS = { 1: "text-[1.15em]", 2: "text-[1.05em]", 3: "text-[1em]" } as const;

function Inline({ text, keyBase, decorate }: { text: string; keyBase: string; decorate?: Decorate }) {
  return (
    <>
      {parseInlineSpans(text).map((span, index) => {
        const key = keyBase + "." + index;
        const plain = (value: string) => (decorate ? decorate(value, key, span.kind as RunKind) : value);
        switch (span.kind) {
          case "text":
            return <Fragment key={key}>{plain(span.text)}</Fragment>;
          case "code":
            return (
              <code key={key} className="rounded bg-muted px-1 font-mono text-[0.9em]">
                {span.text}
              </code>
            );
          case "strong":
            return (
              <strong key={key} className="font-semibold">
                {plain(span.text)}
              </strong>
            );
          case "strike":
            return (
              <s key={key} className="opacity-70">
                {plain(span.text)}
              </s>
            );
          case "emphasis":
            return <em key={key}>{plain(span.text)}</em>;
          case "link":
            return (
              <span key={key} data-link="" title={span.href} className="text-primary underline underline-offset-2">
                {plain(span.text || span.href)}
              </span>
            );
        }
      })}
    </>
  );
}

/** A stretch of one long block drawn as an element of its own: where it
 * begins in the block's text, and whether the block goes on before and
 * after it (the elements then join with no edge or gap between them). */
export interface PieceOf {
  from: number;
  before: boolean;
  after: boolean;
}

/** The classes that join the pieces of one block into what reads as one. */
function pieceClass(piece: PieceOf | undefined, code: boolean): string | undefined {
  if (!piece) return undefined;
  return cn(piece.before && (code ? "rounded-t-none pt-0" : ""), piece.after && (code ? "rounded-b-none pb-0" : ""));
}

/** One block of a note; `index` is its place in the note (the decorated
 * runs' keys begin with it, and with a piece's place in the block). */
export function MarkdownBlockView({ block, index, decorate, piece }: { block: MarkdownBlock; index: number; decorate?: Decorate; piece?: PieceOf }) {
  const key = piece ? index + "@" + piece.from : String(index);
  switch (block.kind) {
    case "heading": {
      const Tag = HEADING_TAG[block.level];
      return (
        <Tag className={cn("font-semibold", HEADING_CLASS[block.level])}>
          <Inline text={block.text} keyBase={key} decorate={decorate} />
        </Tag>
      );
    }
    case "quote":
      return (
        <blockquote className={cn("border-l-2 border-border pl-2 text-muted-foreground", pieceClass(piece, false))}>
          <Inline text={block.text} keyBase={key} decorate={decorate} />
        </blockquote>
      );
    case "code":
      return <pre className={cn("overflow-x-auto rounded bg-muted p-2 font-mono text-[0.9em]", pieceClass(piece, true))}>{block.text}</pre>;
    case "rule":
      return <hr className="border-border" />;
    case "list":
      if (block.ordered) {
        return (
          <ol start={block.start} className="list-decimal pl-5">
            {block.items.map((item, i) => (
              <li key={i}>
                <Inline text={item} keyBase={key + "." + i} decorate={decorate} />
              </li>
            ))}
          </ol>
        );
      }
      return (
        <ul className="list-disc pl-5">
          {block.items.map((item, i) => (
            <li key={i}>
              <Inline text={item} keyBase={key + "." + i} decorate={decorate} />
            </li>
          ))}
        </ul>
      );
    case "paragraph":
      return (
        <p className={pieceClass(piece, false)}>
          <Inline text={block.text} keyBase={key} decorate={decorate} />
        </p>
      );
  }
}

/** The classes of a note's outer element. */
export const NOTE_CLASS = "flex flex-col gap-1.5 break-words";

// A block drawn once is not drawn again while it is the same object: a part
// of a streamed answer keeps its settled blocks as the pieces arrive.
const KeptBlockView = memo(MarkdownBlockView);

/** Blocks of a note, the first of them at place `first`, in the note's
 * element: what MarkdownNote draws for the whole note, or one part of it;
 * with a `piece`, its one block is a stretch of a longer block's text. */
export const MarkdownBlocks = memo(function MarkdownBlocks({
  blocks,
  first = 0,
  piece,
  className,
  decorate,
}: {
  blocks: readonly MarkdownBlock[];
  first?: number;
  piece?: { from: number; more: boolean };
  className?: string;
  decorate?: Decorate;
}) {
  if (piece && blocks.length === 1) {
    const of = { from: piece.from, before: piece.from > 0, after: piece.more };
    return (
      <div className={cn(NOTE_CLASS, className)} data-testid="markdown-note">
        <MarkdownBlockView block={blocks[0]!} index={first} decorate={decorate} piece={of} />
      </div>
    );
  }
  return (
    <div className={cn(NOTE_CLASS, className)} data-testid="markdown-note">
      {blocks.map((block, i) => (
        <KeptBlockView key={first + i} block={block} index={first + i} decorate={decorate} />
      ))}
    </div>
  );
});

export const MarkdownNote = memo(function MarkdownNote({
  source,
  className,
  decorate,
}: {
  source: string | null | undefined;
  className?: string;
  decorate?: Decorate;
}) {
  const blocks = source ? parseMarkdownBlocks(source) : [];
  if (blocks.length === 0) return null;
  return <MarkdownBlocks blocks={blocks} className={className} decorate={decorate} />;
});
