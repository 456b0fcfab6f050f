// The scope of the next conversation (whole book or one chapter) and the
// summary row with its one-off language choice, under the thread row of
// the assistant panel.
import { BookOpen, ChevronDown } from "lucide-react";
import { AnswerLanguageItems } from "../assistant_settings/AnswerOptions";
import { SAME_AS_PASSAGE } from "../assistant_settings/presets";
import type { DocumentSection } from "../ipc";
import { Button } from "../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../ui/menu";

export interface ScopeMenuProps {
  chapters: DocumentSection[];
  /** The open thread's chapter (null for a whole-book thread); undefined while no thread is open. */
  threadChapter: string | null | undefined;
  picked: DocumentSection | null;
  onPick: (chapter: DocumentSection | null) => void;
}

export function ScopeMenu({ chapters, threadChapter, picked, onPick }: ScopeMenuProps) {
  const threadOpen = threadChapter !== undefined;
  const shown = (threadOpen ? threadChapter : picked?.heading) ?? "Whole book";
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button
          variant="outline"
          size="xs"
          aria-label="What the next question is about"
          title={threadOpen ? "This conversation was started about this scope and keeps it" : "Narrow the next conversation to one chapter"}
          disabled={threadOpen}
          className="max-w-48"
        >
          <span className="truncate">{shown}</span>
          <ChevronDown className="text-muted-foreground" />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="max-h-80 overflow-y-auto">
        <DropdownMenuItem onSelect={() => onPick(null)}>Whole book</DropdownMenuItem>
        {chapters.map((chapter) => (
          <DropdownMenuItem key={chapter.ord + ":" + chapter.heading} onSelect={() => onPick(chapter)}>
            {chapter.heading}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function SourceTitle({ title }: { title: string | null }) {
  return (
    <span className="flex min-w-0 items-center gap-1.5 text-sm" title={title ?? undefined}>
      <BookOpen className="size-4 shrink-0 text-muted-foreground" aria-hidden />
      <span className="truncate">{title ? title : "This source"}</span>
    </span>
  );
}

export interface SummaryRowProps {
  disabled: boolean;
  onSummarise: () => void;
  /** The panel's choice: null = follow the settings, "" = the passage's language. */
  language: string | null;
  settingsLanguage: string;
  onLanguage: (language: string) => void;
}

export function SummaryRow({ disabled, onSummarise, language, settingsLanguage, onLanguage }: SummaryRowProps) {
  const value = language ?? settingsLanguage;
  return (
    <div className="flex items-center gap-1.5">
      <Button variant="secondary" size="xs" title="Reads the whole chapter in order, not a search across it" disabled={disabled} onClick={onSummarise}>
        Summarise this chapter
      </Button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="xs" aria-label="Language of the summary" title="This summary only — your Answer language setting is left alone">
            {value === "" ? SAME_AS_PASSAGE : value}
            <ChevronDown className="text-muted-foreground" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="max-h-80 overflow-y-auto">
          <AnswerLanguageItems value={value} onChoose={onLanguage} />
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
