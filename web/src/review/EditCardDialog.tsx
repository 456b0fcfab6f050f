// The review screen's card edit dialog: the title and note are the user's
// prompt; the excerpt stays as captured.
import { useState } from "react";
import { toast } from "sonner";
import { couldNot, type Card } from "../ipc";
import { Button } from "../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/dialog";
import { Input, Textarea } from "../ui/input";

const TITLE_LIMIT = 160;

export function EditCardDialog({
  card,
  onSave,
  onClose,
}: {
  card: Card;
  onSave: (card: Card, title: string, note: string) => Promise<void>;
  onClose: () => void;
}) {
  const [title, setTitle] = useState(card.displayTitle ?? "");
  const [note, setNote] = useState(card.noteMd ?? "");
  const [pending, setPending] = useState(false);

  const save = async () => {
    setPending(true);
    try {
      await onSave(card, title, note);
      onClose();
    } catch (error) {
      toast.error(couldNot("save the card", error));
    } finally {
      setPending(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Edit this card</DialogTitle>
          <DialogDescription>The excerpt stays as it was captured; the prompt is yours to sharpen.</DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-3">
          <Input
            aria-label="Card title"
            placeholder="Card title (optional)"
            maxLength={TITLE_LIMIT}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
          />
          <Textarea
            aria-label="Card note"
            placeholder="Note… (Markdown: **bold**, - list)"
            autoFocus
            rows={5}
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={pending} onClick={() => void save()}>
            Save
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
