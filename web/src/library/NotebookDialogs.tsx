// The notebook dialogs: a new notebook, a new title, and deletion.
import { useState, type FormEvent } from "react";
import { notifyCouldNot, type Notebook } from "../ipc";
import { Button } from "../ui/button";
import { ConfirmDialog } from "../ui/confirm_dialog";
import { Dialog, DialogClose, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import { Input } from "../ui/input";
import { Spinner } from "../ui/spinner";
import { retitleOf } from "./edit_rules";
import type { LibraryWrites } from "./library_data";

export function NewNotebookDialog({ open, onOpenChange, writes }: { open: boolean; onOpenChange: (open: boolean) => void; writes: LibraryWrites }) {
  const [title, setTitle] = useState("");
  const [creating, setCreating] = useState(false);
  const trimmed = title.trim();

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === "" || creating) return;
    setCreating(true);
    try {
      await writes.createNotebook(trimmed);
      setTitle("");
      onOpenChange(false);
    } catch (error) {
      notifyCouldNot("create notebook", error);
    } finally {
      setCreating(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md" aria-describedby={undefined}>
        <form onSubmit={create} className="grid gap-5">
          <DialogHeader>
            <DialogTitle>New notebook</DialogTitle>
          </DialogHeader>
          <Input
            aria-label="Notebook title"
            placeholder="e.g. Cognitive Psychology"
            value={title}
            onChange={(e) => setTitle(e.target.value)}
            autoFocus
          />
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">Cancel</Button>
            </DialogClose>
            <Button type="submit" disabled={trimmed === "" || creating}>
              {creating && <Spinner />}
              Create
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

interface NotebookDialogProps {
  notebook: Notebook;
  writes: LibraryWrites;
  onClose: () => void;
}

export function RenameNotebookDialog({ notebook, writes, onClose }: NotebookDialogProps) {
  const [title, setTitle] = useState(notebook.title);

  // The dialog closes at once; a failure arrives as a notice.
  const rename = (event: FormEvent) => {
    event.preventDefault();
    const next = retitleOf(notebook.title, title);
    onClose();
    if (next !== null) writes.renameNotebook(notebook.id, next).catch((error: unknown) => notifyCouldNot("rename", error));
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-md" aria-describedby={undefined}>
        <form onSubmit={rename} className="grid gap-5">
          <DialogHeader>
            <DialogTitle>Rename notebook</DialogTitle>
          </DialogHeader>
          <Input aria-label="Notebook title" value={title} onChange={(e) => setTitle(e.target.value)} autoFocus />
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">Cancel</Button>
            </DialogClose>
            <Button type="submit">Rename</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function DeleteNotebookDialog({ notebook, writes, onClose }: NotebookDialogProps) {
  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={"Delete “" + notebook.title + "”?"}
      description={
        "All " +
        notebook.cardCount +
        " cards, their review history, tags and links will be deleted permanently. Imported documents stay in the library."
      }
      confirmLabel="Delete"
      destructive
      onConfirm={async () => {
        try {
          await writes.deleteNotebook(notebook.id);
          onClose();
        } catch (error) {
          notifyCouldNot("delete", error);
        }
      }}
    />
  );
}
