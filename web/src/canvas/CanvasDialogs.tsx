// The canvas's small dialogs: one text field with a submit button (new card,
// group name, link label, saved view name) and the confirmations (tidy,
// delete a saved view).
import { useEffect, useState, type ReactNode } from "react";
import { Button } from "../ui/button";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../ui/dialog";
import { Input } from "../ui/input";

export interface TextDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description?: string;
  placeholder: string;
  submitLabel: string;
  initialText?: string;
  maxLength?: number;
  /** Whether an empty (trimmed) text may be submitted. */
  allowEmpty?: boolean;
  busy?: boolean;
  showCancel?: boolean;
  /** Answers true when the dialog may close. */
  onSubmit: (text: string) => Promise<boolean> | boolean;
}

export function TextDialog(props: TextDialogProps) {
  const { open, initialText = "" } = props;
  const [text, setText] = useState(initialText);
  const [running, setRunning] = useState(false);
  useEffect(() => {
    if (open) setText(initialText);
  }, [open, initialText]);
  const disabled = running || Boolean(props.busy) || (!props.allowEmpty && text.trim() === "");
  const submit = async () => {
    if (disabled) return;
    setRunning(true);
    try {
      if (await props.onSubmit(text)) {
        setText("");
        props.onOpenChange(false);
      }
    } finally {
      setRunning(false);
    }
  };
  return (
    <Dialog open={open} onOpenChange={props.onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{props.title}</DialogTitle>
          {props.description && <DialogDescription>{props.description}</DialogDescription>}
        </DialogHeader>
        <Input
          autoFocus
          value={text}
          maxLength={props.maxLength}
          placeholder={props.placeholder}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey) {
              event.preventDefault();
              void submit();
            }
          }}
        />
        <DialogFooter>
          {props.showCancel && (
            <Button variant="outline" onClick={() => props.onOpenChange(false)}>
              Cancel
            </Button>
          )}
          <Button disabled={disabled} onClick={() => void submit()}>
            {props.submitLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: ReactNode;
  confirmLabel: string;
  busy?: boolean;
  onConfirm: () => void;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  return (
    <AlertDialog open={props.open} onOpenChange={props.onOpenChange}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{props.title}</AlertDialogTitle>
          <AlertDialogDescription>{props.description}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <Button variant="destructive" disabled={props.busy} onClick={props.onConfirm}>
            {props.confirmLabel}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
