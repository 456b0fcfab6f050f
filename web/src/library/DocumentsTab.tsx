// The documents tab: its loading and error states, the resume strip, the
// filter bar (for more than five documents), the shelf, and the dialogs of
// the documents' actions menus.
import { useCallback, useMemo, useState } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { BookOpenText, Import } from "lucide-react";
import type { Document, Notebook } from "../ipc";
import {
  DOCUMENT_SORTS,
  DOCUMENT_SORT_LABELS,
  filterDocuments,
  readDocumentSort,
  sortDocuments,
  writeDocumentSort,
  type DocumentSort,
} from "../import/document_list";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { DocumentCard, type DocumentAction } from "./DocumentCard";
import { EditDocumentDialog, RemoveDocumentDialog, ResetProgressDialog } from "./DocumentDialogs";
import { EmptyState, ListStatus } from "./EmptyState";
import { FilterBar, NothingMatches } from "./FilterBar";
import type { LibraryWrites } from "./library_data";
import { totalDue } from "./notebook_list";
import { ResumeStrip } from "./ResumeStrip";
import { shelfView } from "./shelf_rules";
import { VirtualShelf } from "./VirtualShelf";

/** A 3:4 cover, then two title lines, the byline and the footer. */
const documentRowHeight = (columnWidth: number) => (columnWidth * 4) / 3 + 90;
const documentKey = (document: Document) => document.id;

interface Props {
  documents: UseQueryResult<Document[]>;
  notebooks: UseQueryResult<Notebook[]>;
  writes: LibraryWrites;
  importing: boolean;
  onImport: () => void;
}

export function DocumentsTab({ documents, notebooks, writes, importing, onImport }: Props) {
  const [filter, setFilter] = useState("");
  const [sort, setSort] = useState<DocumentSort>(readDocumentSort);
  const [action, setAction] = useState<{ kind: DocumentAction; document: Document } | null>(null);
  const onAction = useCallback((kind: DocumentAction, document: Document) => setAction({ kind, document }), []);
  const closeAction = useCallback(() => setAction(null), []);

  const all = documents.data;
  const view = useMemo(
    () => (all ? shelfView(all, filter, filterDocuments, (items) => sortDocuments(items, sort)) : null),
    [all, filter, sort],
  );

  const lists = [documents, notebooks];
  const failed = lists.some((l) => l.isError);
  // Either list failing shows the failure; a reload after it (Retry) shows
  // as loading again.
  if (failed && !lists.some((l) => l.isFetching)) {
    return (
      <ListStatus>
        <span>Could not load the Library</span>
        <Button variant="outline" size="sm" onClick={() => lists.forEach((l) => void l.refetch())}>
          Retry
        </Button>
      </ListStatus>
    );
  }
  if (!all || !view || !notebooks.data || failed) {
    return (
      <ListStatus>
        <Spinner />
        <span>Loading Library…</span>
      </ListStatus>
    );
  }
  if (all.length === 0) {
    return (
      <EmptyState
        icon={<BookOpenText />}
        title="Start with a book"
        hint="Import a PDF or EPUB — or drop one on the window. Highlight as you read, and your excerpts become a mind map and flashcards."
        action={
          <Button onClick={onImport} disabled={importing}>
            {importing ? <Spinner /> : <Import />}
            {importing ? "Importing…" : "Import a document"}
          </Button>
        }
      />
    );
  }

  return (
    <div className="flex flex-col gap-6">
      <ResumeStrip documents={all} dueCards={totalDue(notebooks.data)} />
      {view.filterBar && (
        <FilterBar
          text={filter}
          onText={setFilter}
          placeholder="Filter by title or author…"
          label="Filter documents"
          sort={sort}
          sorts={DOCUMENT_SORTS}
          sortLabels={DOCUMENT_SORT_LABELS}
          onSort={(next) => {
            setSort(next);
            writeDocumentSort(next);
          }}
          count={view.count}
        />
      )}
      {view.shown.length === 0 ? (
        <NothingMatches text={filter} />
      ) : (
        <VirtualShelf
          items={view.shown}
          columnRem={10.5}
          columnTrack="minmax(0, 1fr)"
          gapXRem={1.5}
          gapYRem={2}
          estimateRowHeight={documentRowHeight}
          itemKey={documentKey}
          arrangement={sort + "\n" + filter}
          renderItem={(document) => <DocumentCard document={document} onAction={onAction} />}
        />
      )}
      {action?.kind === "edit" && <EditDocumentDialog document={action.document} writes={writes} onClose={closeAction} />}
      {action?.kind === "reset" && <ResetProgressDialog document={action.document} writes={writes} onClose={closeAction} />}
      {action?.kind === "remove" && <RemoveDocumentDialog document={action.document} writes={writes} onClose={closeAction} />}
    </div>
  );
}
