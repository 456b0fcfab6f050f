// A confirmation: a title, what the action will do, Cancel and the action.
// An action that answers a promise keeps the dialog open, both buttons
// disabled and the action's with a spinner, until the promise settles.
import { useState, type ReactNode } from "react";
import { Button } from "./button";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "./dialog";
import { Spinner } from "./spinner";

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: ReactNode;
  confirmLabel: string;
  /** The action removes or resets something: drawn as a destructive button. */
  destructive?: boolean;
  /** Holds the action disabled, e.g. while the caller's own work runs. */
  busy?: boolean;
  onConfirm: () => void | Promise<unknown>;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  const [running, setRunning] = useState(false);
  const confirm = () => {
    const result = props.onConfirm();
    if (!result) return;
    setRunning(true);
    void result.finally(() => setRunning(false));
  };
  return (
    <AlertDialog open={props.open} onOpenChange={(open) => (open || !running) && props.onOpenChange(open)}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{props.title}</AlertDialogTitle>
          <AlertDialogDescription>{props.description}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel disabled={running}>Cancel</AlertDialogCancel>
          <Button variant={props.destructive ? "destructive" : "default"} disabled={running || props.busy} onClick={confirm}>
            {running && <Spinner />}
            {props.confirmLabel}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
