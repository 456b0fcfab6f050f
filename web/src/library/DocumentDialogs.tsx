// The three dialogs of a document's actions menu: title and author, reset
// of the reading progress, and removal from the library. Each reports its
// own failure as a notice; titles are shown as text, never as markup.
import { useState, type ComponentProps, type FormEvent } from "react";
import { toast } from "sonner";
import { notifyCouldNot, type Document } from "../ipc";
import { Button } from "../ui/button";
import { ConfirmDialog } from "../ui/confirm_dialog";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import { Input } from "../ui/input";
import { Spinner } from "../ui/spinner";
import { cleanUpSuggestion, metaChangeOf } from "./edit_rules";
import type { LibraryWrites } from "./library_data";

const EDIT_DESCRIPTION =
  "How this book is named across Stackmere — the shelf, the sources popover, search results, and the source line on a review card. The imported file is untouched.";

interface DialogProps {
  document: Document;
  writes: LibraryWrites;
  onClose: () => void;
}

function Field({ id, label, ...input }: { id: string; label: string } & ComponentProps<typeof Input>) {
  return (
    <div className="grid gap-1.5">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <Input id={id} {...input} />
    </div>
  );
}

export function EditDocumentDialog({ document, writes, onClose }: DialogProps) {
  const [title, setTitle] = useState(document.title);
  const [author, setAuthor] = useState(document.authors ?? "");
  const [saving, setSaving] = useState(false);
  const suggestion = cleanUpSuggestion(title, author);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const change = metaChangeOf(document, title, author);
    if (change === null) return onClose();
    setSaving(true);
    try {
      await writes.updateDocumentMeta(change);
      onClose();
    } catch (error) {
      notifyCouldNot("save", error);
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <form onSubmit={save} className="grid gap-5">
          <DialogHeader>
            <DialogTitle>Title and author</DialogTitle>
            <DialogDescription>{EDIT_DESCRIPTION}</DialogDescription>
          </DialogHeader>
          <div className="grid gap-4">
            <div className="grid gap-1.5">
              <Field id="document-title" label="Title" value={title} onChange={(e) => setTitle(e.target.value)} autoFocus />
              {suggestion !== null && (
                <Button
                  variant="link"
                  size="xs"
                  className="h-auto justify-start px-0 whitespace-normal text-left"
                  onClick={() => {
                    setTitle(suggestion.title);
                    if (suggestion.author !== undefined) setAuthor(suggestion.author);
                  }}
                >
                  {suggestion.label}
                </Button>
              )}
            </div>
            <Field id="document-author" label="Author" value={author} onChange={(e) => setAuthor(e.target.value)} />
          </div>
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">Cancel</Button>
            </DialogClose>
            <Button type="submit" disabled={saving || title.trim() === ""}>
              {saving && <Spinner />}
              Save
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function ResetProgressDialog({ document, writes, onClose }: DialogProps) {
  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={"Start “" + document.title + "” over?"}
      description="The book will open at its first page again and the progress bar clears. Excerpts, notes and the reading time already recorded on the Activity screen all stay — only the bookmark is dropped."
      confirmLabel="Reset progress"
      onConfirm={async () => {
        try {
          await writes.resetReadingProgress(document.id);
          onClose();
          toast.success("“" + document.title + "” starts from the beginning again");
        } catch (error) {
          notifyCouldNot("reset", error);
        }
      }}
    />
  );
}

export function RemoveDocumentDialog({ document, writes, onClose }: DialogProps) {
  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={"Remove “" + document.title + "”?"}
      description="Cards and notes stay in their notebooks, but highlights and source jumps for this file will stop working. The stored source and cover are permanently removed."
      confirmLabel="Remove source"
      destructive
      onConfirm={async () => {
        try {
          await writes.removeDocument(document.id);
          onClose();
        } catch (error) {
          notifyCouldNot("remove", error);
        }
      }}
    />
  );
}
