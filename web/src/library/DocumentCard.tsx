// One document on the shelf: its cover, title, byline and reading progress,
// the whole card leading into the book, with an actions menu beside it.
import { memo } from "react";
import { BookOpenText, Pencil, RotateCcw, Trash2 } from "lucide-react";
import type { Document } from "../ipc";
import { bylineOf } from "../import/document_list";
import { readingProgress } from "../lib/reading_position";
import { DropdownMenuItem, DropdownMenuSeparator } from "../ui/menu";
import { CardMenu } from "./CardMenu";
import { Cover } from "./Cover";
import { DocumentLink } from "./DocumentLink";
import { progressBar } from "./shelf_rules";

export type DocumentAction = "edit" | "reset" | "remove";

function ProgressFooter({ cardCount, progress }: { cardCount: number; progress: number | null }) {
  const bar = progress !== null ? progressBar(progress) : null;
  return (
    <div className="mt-1.5 flex items-center gap-2 text-[0.7rem] text-muted-foreground tabular-nums">
      {cardCount > 0 && <span className="shrink-0">{cardCount + " exc."}</span>}
      {bar !== null && (
        <>
          <div
            role="progressbar"
            aria-label="Reading progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={bar.percent}
            className="h-1 flex-1 overflow-hidden rounded-full bg-muted"
          >
            <div className="h-full rounded-full bg-primary/80" style={{ width: bar.width }} />
          </div>
          <span className="shrink-0">{bar.label}</span>
        </>
      )}
    </div>
  );
}

// The button shows over the cover only while the card is hovered or holds
// focus, and blurs what is under it only then: a backdrop filter makes a
// layer of its own in the compositor even while its element is invisible,
// and a shelf shows dozens of cards. Its icon is laid out and painted only
// then too (the button itself stays in the focus order): every card a
// keystroke places or moves would otherwise draw an icon no one sees. The
// icon stays drawn until the button has faded out.
const MENU_BUTTON =
  "absolute top-2 right-2 bg-card/90 opacity-0 shadow-sm transition-[opacity,content-visibility] transition-discrete " +
  "group-hover:opacity-100 group-focus-within:opacity-100 focus-visible:opacity-100 data-[state=open]:opacity-100 " +
  "group-hover:backdrop-blur-sm group-focus-within:backdrop-blur-sm focus-visible:backdrop-blur-sm data-[state=open]:backdrop-blur-sm " +
  "[content-visibility:hidden] group-hover:[content-visibility:visible] group-focus-within:[content-visibility:visible] " +
  "focus-visible:[content-visibility:visible] data-[state=open]:[content-visibility:visible]";

function DocumentMenu({ document, hasProgress, onAction }: { document: Document; hasProgress: boolean; onAction: (action: DocumentAction, document: Document) => void }) {
  return (
    <CardMenu
      label="Document actions"
      variant="secondary"
      className={MENU_BUTTON}
      contentClassName="w-52"
    >
      <DropdownMenuItem onSelect={() => onAction("edit", document)}>
        <Pencil />
        Edit title and author
      </DropdownMenuItem>
      {hasProgress && (
        <DropdownMenuItem onSelect={() => onAction("reset", document)}>
          <RotateCcw />
          Reset reading progress
        </DropdownMenuItem>
      )}
      <DropdownMenuSeparator />
      <DropdownMenuItem variant="destructive" onSelect={() => onAction("remove", document)}>
        <Trash2 />
        Remove from library
      </DropdownMenuItem>
    </CardMenu>
  );
}

export const DocumentCard = memo(function DocumentCard({
  document,
  onAction,
}: {
  document: Document;
  onAction: (action: DocumentAction, document: Document) => void;
}) {
  const progress = readingProgress(document);
  const byline = bylineOf(document);
  const showFooter = progress !== null || document.cardCount > 0;
  return (
    <div className="group relative" data-testid="document-card">
      <DocumentLink
        documentId={document.id}
        className="block rounded-lg outline-none focus-visible:ring-[3px] focus-visible:ring-ring/40"
      >
        <Cover
          path={document.coverPath}
          placeholder={<BookOpenText className="size-8" strokeWidth={1.25} />}
          className="aspect-[3/4] rounded-md border border-border shadow-sm transition-[box-shadow,transform] duration-200 group-hover:-translate-y-0.5 group-hover:shadow-md"
        />
        <div className="px-0.5 pt-2.5">
          <h3 className="line-clamp-2 text-sm leading-snug font-medium wrap-anywhere text-foreground" title={document.title}>
            {document.title}
          </h3>
          {byline !== "" && <p className="mt-0.5 truncate text-xs text-muted-foreground">{byline}</p>}
          {showFooter && <ProgressFooter cardCount={document.cardCount} progress={progress} />}
        </div>
      </DocumentLink>
      <DocumentMenu document={document} hasProgress={progress !== null} onAction={onAction} />
    </div>
  );
});
