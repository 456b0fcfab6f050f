// The "Notebook sources" switcher: the notebook's documents with their
// details and reading progress, choosing the active one, removing one
// (with Undo), and adding one from the library or from an import. While it
// is open, each source shows how far the assistant has indexed it.
import { useQuery } from "@tanstack/react-query";
import { BookMarked, Check, Library, X } from "lucide-react";
import { useMemo, useState } from "react";
import { clipText } from "../cards";
import { drawnPageCount } from "../import/document_list";
import { convertFileSrc, queries } from "../ipc";
import type { Document, Notebook } from "../ipc/records";
import { Button } from "../ui/button";
import { Input } from "../ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/menu";
import { readingProgress } from "../lib/reading_position";
import { useSourceIndexStates } from "../assistant/assistant_client";
import { SourceIndexRow } from "../assistant/SourceIndexRow";

export interface SourceSwitcherProps {
  notebook: Notebook | undefined;
  documents: Document[];
  active: Document | null;
  importing: boolean;
  onChoose: (document: Document) => void;
  onAttach: (document: Document) => void;
  onDetach: (document: Document) => void;
  onImport: () => void;
}

export function excerptCount(n: number): string {
  return n + " excerpt" + (n === 1 ? "" : "s");
}

function details(document: Document): string {
  const pages = drawnPageCount(document.pageCount);
  const parts = [document.authors, pages !== null ? pages + " p." : null].filter(Boolean) as string[];
  let text = parts.length > 0 ? parts.join(" · ") : document.kind.toUpperCase();
  if (document.cardCount > 0) text += " · " + excerptCount(document.cardCount);
  const progress = readingProgress(document);
  if (progress !== null) text += " · " + Math.round(progress * 100) + "%";
  return text;
}

export function SourceSwitcher(props: SourceSwitcherProps) {
  const library = useQuery(queries.documents()).data ?? [];
  const [filter, setFilter] = useState("");
  const attached = new Set(props.documents.map((d) => d.id));
  const addable = useMemo(
    () => library.filter((d) => !attached.has(d.id)).sort((a, b) => (b.lastOpenedAt ?? 0) - (a.lastOpenedAt ?? 0)),
    [library, props.documents],
  );
  const needle = filter.trim().toLowerCase();
  const shown = needle ? addable.filter((d) => d.title.toLowerCase().includes(needle) || (d.authors ?? "").toLowerCase().includes(needle)) : addable;
  const count = props.documents.length;
  const [open, setOpen] = useState(false);
  const indexStates = useSourceIndexStates(props.documents.map((d) => d.id), open).data;
  const indexState = (id: string) => indexStates?.find((state) => state.documentId === id);

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" aria-label="Notebook sources" title="Switch, add or remove sources" className="max-w-56">
          <Library />
          <span className="truncate">{props.active ? props.active.title : "Sources"}</span>
          {count > 1 && <span className="rounded bg-muted px-1 text-[10px]">{count}</span>}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-80 p-2">
        <p className="px-1 pb-1 text-xs font-medium text-muted-foreground">In this notebook</p>
        <ul className="flex flex-col gap-0.5">
          {props.documents.map((document) => (
            <li key={document.id} className="rounded-md px-1 py-1 hover:bg-accent">
              <div className="group flex items-center gap-2">
                <button type="button" className="flex min-w-0 flex-1 items-center gap-2 text-left" onClick={() => props.onChoose(document)}>
                  {document.coverPath ? (
                    <img src={convertFileSrc(document.coverPath)} alt="" className="h-9 w-7 shrink-0 rounded-sm object-cover" />
                  ) : (
                    <BookMarked className="size-5 shrink-0 text-muted-foreground" />
                  )}
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-sm">{document.title}</span>
                    <span className="block truncate text-xs text-muted-foreground">{details(document)}</span>
                  </span>
                  {props.active?.id === document.id && <Check className="size-4 shrink-0 text-primary" />}
                </button>
                {props.notebook?.autoDocumentId !== document.id && (
                  <Button
                    variant="ghost"
                    size="icon-xs"
                    aria-label={"Remove " + document.title + " from this notebook"}
                    title="Remove from this notebook (excerpts stay)"
                    onClick={() => props.onDetach(document)}
                  >
                    <X />
                  </Button>
                )}
              </div>
              {indexState(document.id) && <SourceIndexRow source={indexState(document.id)!} className="pl-9" />}
            </li>
          ))}
        </ul>
        <p className="px-1 pt-2 pb-1 text-xs font-medium text-muted-foreground">Add a source</p>
        <Button variant="ghost" size="sm" className="w-full justify-start" disabled={props.importing} onClick={props.onImport}>
          Import file…
        </Button>
        {addable.length > 5 && (
          <Input className="my-1 h-8" placeholder="Search the library…" value={filter} onChange={(event) => setFilter(event.target.value)} />
        )}
        {addable.length === 0 ? (
          <p className="px-1 py-1 text-xs text-muted-foreground">Every document in your library is already here.</p>
        ) : shown.length === 0 ? (
          <p className="px-1 py-1 text-xs text-muted-foreground">Nothing in the library matches.</p>
        ) : (
          <ul className="max-h-60 overflow-y-auto">
            {shown.map((document) => (
              <li key={document.id}>
                <button type="button" className="w-full truncate rounded-md px-2 py-1 text-left text-sm hover:bg-accent" onClick={() => props.onAttach(document)}>
                  {clipText(document.title, 60)}
                </button>
              </li>
            ))}
          </ul>
        )}
      </PopoverContent>
    </Popover>
  );
}
