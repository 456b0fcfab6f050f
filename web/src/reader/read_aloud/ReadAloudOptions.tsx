// The readers' menu beside "Read aloud": read on from the current page or
// section, or read the stored chapter around it. The chapter is looked up
// when the menu opens, so a reader need not track its position for it.
import { ChevronDown } from "lucide-react";
import type { ReaderChapter } from "../reader_contract";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../ui/menu";

export interface ReadAloudOptionsProps {
  /** "Read on from this page" or "Read on from here". */
  readOnLabel: string;
  onReadOn: () => void;
  /** The stored chapter around the current position, or null. */
  currentChapter: () => ReaderChapter | null;
  onReadChapter: (chapter: ReaderChapter) => void;
}

function ChapterItem({ currentChapter, onReadChapter }: Pick<ReadAloudOptionsProps, "currentChapter" | "onReadChapter">) {
  const chapter = currentChapter();
  if (!chapter) return null;
  return <DropdownMenuItem onSelect={() => onReadChapter(chapter)}>{`Read “${chapter.title}”`}</DropdownMenuItem>;
}

export function ReadAloudOptions({ className, disabled, ...p }: ReadAloudOptionsProps & { className: string; disabled?: boolean }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <button type="button" className={className} disabled={disabled} aria-label="Read aloud options" title="Read aloud options">
          <ChevronDown className="size-3.5" />
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="max-w-72">
        <DropdownMenuItem onSelect={p.onReadOn}>{p.readOnLabel}</DropdownMenuItem>
        <ChapterItem currentChapter={p.currentChapter} onReadChapter={p.onReadChapter} />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
