// The library: the page's home. Composes the header (tabs, "New notebook",
// "Import"), the documents and notebooks tabs, the drop target for files
// dragged onto the window, and the rule that the first book imported into an
// empty library opens at once.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { FolderPlus, Import } from "lucide-react";
import { toast } from "sonner";
import { useQueryClient } from "@tanstack/react-query";
import { queries, type Document } from "../ipc";
import { useDocumentDrop, useDocumentImport } from "../import/use_document_import";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../ui/tabs";
import { DocumentsTab } from "./DocumentsTab";
import { useLibraryLists, useLibraryWrites } from "./library_data";
import { NewNotebookDialog } from "./NotebookDialogs";
import { NotebooksTab } from "./NotebooksTab";
import { readLibraryTab, writeLibraryTab, type LibraryTab } from "./notebook_list";

const DROP_NOTICE_ID = "library-drop-import";

function DropOverlay() {
  return (
    <div className="pointer-events-none fixed inset-0 z-40 flex items-center justify-center bg-background/70 p-6 backdrop-blur-[2px]">
      <div className="flex size-full items-center justify-center rounded-2xl border-2 border-dashed border-primary/60 bg-accent/40">
        <div className="flex flex-col items-center gap-3 text-primary">
          <Import className="size-9" strokeWidth={1.5} />
          <span className="text-lg font-semibold">Drop to import</span>
        </div>
      </div>
    </div>
  );
}

/** Opens the document when an import added exactly one to a library that
 * had none. The import has brought the cached list up to date before it
 * answers, so the library was empty when that list holds nothing but the
 * new document. Read at the end rather than noted at the start: a drop at
 * start-up comes before the list, and an import answered before the page
 * has drawn it running leaves no moment at its start to note anything. */
function useOpenFirstImport() {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  return useCallback(
    (imported: Document[]) => {
      const first = imported.length === 1 ? imported[0] : undefined;
      if (!first) return;
      // The cached list unless it is missing or marked stale, then a fresh one.
      void queryClient.fetchQuery({ ...queries.documents(), staleTime: Infinity }).then(
        (list) => {
          if (list.every((document) => document.id === first.id)) {
            void navigate({ to: "/document/$documentId", params: { documentId: first.id } });
          }
        },
        () => {},
      );
    },
    [navigate, queryClient],
  );
}

export function LibraryScreen() {
  const { documents, notebooks } = useLibraryLists();
  const writes = useLibraryWrites();
  const [tab, setTab] = useState<LibraryTab>(readLibraryTab);
  const [newNotebookOpen, setNewNotebookOpen] = useState(false);

  // Both hooks report into one opener; either kind of import counts.
  const openerRef = useRef<(imported: Document[]) => void>(() => {});
  const picker = useDocumentImport((imported) => openerRef.current(imported));
  const drop = useDocumentDrop((imported) => openerRef.current(imported), picker.isImporting);
  const importing = picker.isImporting || drop.isImporting;
  openerRef.current = useOpenFirstImport();

  const startImport = useCallback(() => {
    void picker.pickAndImport().then((imported) => openerRef.current(imported));
  }, [picker]);

  useEffect(() => {
    if (!drop.isImporting) return;
    toast.loading("Importing documents…", { id: DROP_NOTICE_ID, duration: Infinity });
    return () => void toast.dismiss(DROP_NOTICE_ID);
  }, [drop.isImporting]);

  return (
    <div className="mx-auto flex min-h-full w-full max-w-[90rem] flex-col px-8 pt-7 pb-12">
      <Tabs
        value={tab}
        onValueChange={(value) => {
          const next = value as LibraryTab;
          setTab(next);
          writeLibraryTab(next);
        }}
        className="gap-6"
      >
        <header className="flex flex-wrap items-center gap-x-6 gap-y-3">
          <h1 className="text-2xl font-semibold tracking-tight">Library</h1>
          <TabsList>
            <TabsTrigger value="documents">Documents</TabsTrigger>
            <TabsTrigger value="notebooks">Notebooks</TabsTrigger>
          </TabsList>
          <div className="ml-auto flex items-center gap-2">
            <Button variant="outline" onClick={() => setNewNotebookOpen(true)}>
              <FolderPlus />
              New notebook
            </Button>
            <Button onClick={startImport} disabled={importing}>
              {importing ? <Spinner /> : <Import />}
              {importing ? "Importing…" : "Import"}
            </Button>
          </div>
        </header>
        <TabsContent value="documents">
          <DocumentsTab documents={documents} notebooks={notebooks} writes={writes} importing={importing} onImport={startImport} />
        </TabsContent>
        <TabsContent value="notebooks">
          <NotebooksTab notebooks={notebooks} writes={writes} onNewNotebook={() => setNewNotebookOpen(true)} />
        </TabsContent>
      </Tabs>
      <NewNotebookDialog open={newNotebookOpen} onOpenChange={setNewNotebookOpen} writes={writes} />
      {drop.isDragOver && <DropOverlay />}
    </div>
  );
}
