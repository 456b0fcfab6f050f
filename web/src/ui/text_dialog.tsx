// A dialog of one text field and a submit button (a new card's title, a
// group's name, a link's label, a saved view's name). Enter submits; the
// dialog closes when the submit answers true.
import { useEffect, useState } from "react";
import { Button } from "./button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./dialog";
import { Input } from "./input";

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
