// The notebooks tab: its loading and error states, the filter bar (for more
// than five notebooks), the notebook cards and their dialogs.
import { useCallback, useMemo, useState } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { FolderPlus, NotebookText } from "lucide-react";
import type { Notebook } from "../ipc";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { EmptyState, ListStatus } from "./EmptyState";
import { FilterBar, NothingMatches } from "./FilterBar";
import type { LibraryWrites } from "./library_data";
import { NotebookCard, type NotebookAction } from "./NotebookCard";
import { DeleteNotebookDialog, RenameNotebookDialog } from "./NotebookDialogs";
import {
  NOTEBOOK_SORTS,
  NOTEBOOK_SORT_LABELS,
  filterNotebooks,
  readNotebookSort,
  sortNotebooks,
  writeNotebookSort,
  type NotebookSort,
} from "./notebook_list";
import { shelfView } from "./shelf_rules";
import { VirtualShelf } from "./VirtualShelf";

/** The cover stack with the card's padding; a long title makes it taller. */
const notebookRowHeight = () => 130;
const notebookKey = (notebook: Notebook) => notebook.id;

interface Props {
  notebooks: UseQueryResult<Notebook[]>;
  writes: LibraryWrites;
  onNewNotebook: () => void;
}

export function NotebooksTab({ notebooks, writes, onNewNotebook }: Props) {
  const [filter, setFilter] = useState("");
  const [sort, setSort] = useState<NotebookSort>(readNotebookSort);
  const [action, setAction] = useState<{ kind: NotebookAction; notebook: Notebook } | null>(null);
  const onAction = useCallback((kind: NotebookAction, notebook: Notebook) => setAction({ kind, notebook }), []);
  const closeAction = useCallback(() => setAction(null), []);

  const all = notebooks.data;
  const view = useMemo(
    () => (all ? shelfView(all, filter, filterNotebooks, (items) => sortNotebooks(items, sort)) : null),
    [all, filter, sort],
  );

  if (notebooks.isError && !notebooks.isFetching) {
    return (
      <ListStatus>
        <span>Could not load notebooks</span>
        <Button variant="outline" size="sm" onClick={() => void notebooks.refetch()}>
          Retry
        </Button>
      </ListStatus>
    );
  }
  if (!all || !view || notebooks.isError) {
    return (
      <ListStatus>
        <Spinner />
        <span>Loading notebooks…</span>
      </ListStatus>
    );
  }
  if (all.length === 0) {
    return (
      <EmptyState
        icon={<NotebookText />}
        title="No notebooks yet"
        hint="A notebook gathers the excerpts, mind map, and flashcards for what you're studying. One is created automatically when you highlight a document."
        action={
          <Button onClick={onNewNotebook}>
            <FolderPlus />
            New notebook
          </Button>
        }
      />
    );
  }

  return (
    <div className="flex flex-col gap-6">
      {view.filterBar && (
        <FilterBar
          text={filter}
          onText={setFilter}
          placeholder="Filter notebooks…"
          label="Filter notebooks"
          sort={sort}
          sorts={NOTEBOOK_SORTS}
          sortLabels={NOTEBOOK_SORT_LABELS}
          onSort={(next) => {
            setSort(next);
            writeNotebookSort(next);
          }}
          count={view.count}
        />
      )}
      {view.shown.length === 0 ? (
        <NothingMatches text={filter} />
      ) : (
        <VirtualShelf
          items={view.shown}
          // auto-fill counts a capped track at its widest.
          columnRem={17.5}
          maxColumnRem={17.5}
          columnTrack="minmax(16rem, 17.5rem)"
          gapXRem={1}
          gapYRem={1}
          estimateRowHeight={notebookRowHeight}
          itemKey={notebookKey}
          arrangement={sort + "\n" + filter}
          renderItem={(notebook) => <NotebookCard notebook={notebook} onAction={onAction} />}
        />
      )}
      {action?.kind === "rename" && <RenameNotebookDialog notebook={action.notebook} writes={writes} onClose={closeAction} />}
      {action?.kind === "delete" && <DeleteNotebookDialog notebook={action.notebook} writes={writes} onClose={closeAction} />}
    </div>
  );
}
