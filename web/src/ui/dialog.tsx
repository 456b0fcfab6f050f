// Dialogs of the kit: the modal dialog and the alert dialog (a confirmation
// that must be answered), each with overlay, content, header, footer, title
// and description parts.
import { useState, type ComponentProps } from "react";
import { AlertDialog as AlertPrimitive, Dialog as DialogPrimitive } from "radix-ui";
import { X } from "lucide-react";
import { buttonClasses, type ButtonVariant } from "./button";
import { cn } from "./cn";
import { finishEntryAnimation } from "./entry_animation";
import { returnFocusTo, takeDialogOpener } from "./menu_opener";

const OVERLAY = "fixed inset-0 z-50 bg-black/35 backdrop-blur-[1px] data-[state=open]:animate-[sm-fade-in_120ms_ease-out]";
const SURFACE =
  "fixed left-1/2 z-50 w-[calc(100%-2rem)] -translate-x-1/2 rounded-xl border border-border bg-popover " +
  "text-popover-foreground shadow-xl outline-none data-[state=open]:animate-[sm-pop-in_140ms_ease-out]";
// Centred with the usual padding, or near the top with none (a palette that
// lays out its own parts).
const PLACEMENT = {
  centred: "top-1/2 -translate-y-1/2 grid gap-4 p-6",
  top: "top-[16%] flex flex-col overflow-hidden",
} as const;
const WIDTHS = { sm: "max-w-md", md: "max-w-lg", lg: "max-w-xl", xl: "max-w-4xl" } as const;

export type DialogWidth = keyof typeof WIDTHS;
export type DialogPlacement = keyof typeof PLACEMENT;

function contentClasses(placement: DialogPlacement, width: DialogWidth, className?: string): string {
  return cn(SURFACE, PLACEMENT[placement], WIDTHS[width], className);
}

export const Dialog = (props: ComponentProps<typeof DialogPrimitive.Root>) => <DialogPrimitive.Root data-slot="dialog" {...props} />;
export const DialogTrigger = (props: ComponentProps<typeof DialogPrimitive.Trigger>) => (
  <DialogPrimitive.Trigger data-slot="dialog-trigger" {...props} />
);
export const DialogClose = (props: ComponentProps<typeof DialogPrimitive.Close>) => (
  <DialogPrimitive.Close data-slot="dialog-close" {...props} />
);

export function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return <DialogPrimitive.Overlay data-slot="dialog-overlay" ref={finishEntryAnimation} className={cn(OVERLAY, className)} {...props} />;
}

export function DialogContent({
  className,
  children,
  showClose = true,
  placement = "centred",
  width = "md",
  ...props
}: ComponentProps<typeof DialogPrimitive.Content> & { showClose?: boolean; placement?: DialogPlacement; width?: DialogWidth }) {
  return (
    <DialogPrimitive.Portal data-slot="dialog-portal">
      <DialogOverlay />
      <DialogSurface className={contentClasses(placement, width, className)} {...props}>
        {children}
        {showClose && (
          <DialogPrimitive.Close
            data-slot="dialog-close"
            className="absolute top-4 right-4 rounded-md p-1 text-muted-foreground opacity-70 transition hover:bg-accent hover:opacity-100 focus-visible:ring-[3px] focus-visible:ring-ring/40 focus-visible:outline-none"
          >
            <X className="size-4" />
            <span className="sr-only">Close</span>
          </DialogPrimitive.Close>
        )}
      </DialogSurface>
    </DialogPrimitive.Portal>
  );
}

/** Hands the focus back, at its closing, to what opened the dialog (for a
 * menu item, the menu's button); used by the surface, mounted only while
 * the dialog is open, so that it reads the opener as the dialog opens. */
function useClosingFocus(onCloseAutoFocus: ((event: Event) => void) | undefined) {
  const [opener] = useState(takeDialogOpener);
  return (event: Event) => {
    onCloseAutoFocus?.(event);
    if (!event.defaultPrevented) returnFocusTo(opener, event);
  };
}

function DialogSurface({ onCloseAutoFocus, ...props }: ComponentProps<typeof DialogPrimitive.Content>) {
  const onClose = useClosingFocus(onCloseAutoFocus);
  return <DialogPrimitive.Content data-slot="dialog-content" ref={finishEntryAnimation} onCloseAutoFocus={onClose} {...props} />;
}

function AlertDialogSurface({ onCloseAutoFocus, ...props }: ComponentProps<typeof AlertPrimitive.Content>) {
  const onClose = useClosingFocus(onCloseAutoFocus);
  return <AlertPrimitive.Content data-slot="alert-dialog-content" ref={finishEntryAnimation} onCloseAutoFocus={onClose} {...props} />;
}

export function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="dialog-header" className={cn("flex flex-col gap-1.5 pr-6", className)} {...props} />;
}

export function DialogFooter({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="dialog-footer" className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)} {...props} />;
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return <DialogPrimitive.Title data-slot="dialog-title" className={cn("text-lg leading-tight font-semibold", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description data-slot="dialog-description" className={cn("text-sm text-muted-foreground", className)} {...props} />
  );
}

export const AlertDialog = (props: ComponentProps<typeof AlertPrimitive.Root>) => (
  <AlertPrimitive.Root data-slot="alert-dialog" {...props} />
);
export const AlertDialogTrigger = (props: ComponentProps<typeof AlertPrimitive.Trigger>) => (
  <AlertPrimitive.Trigger data-slot="alert-dialog-trigger" {...props} />
);

export function AlertDialogContent({
  className,
  width = "sm",
  ...props
}: ComponentProps<typeof AlertPrimitive.Content> & { width?: DialogWidth }) {
  return (
    <AlertPrimitive.Portal data-slot="alert-dialog-portal">
      <AlertPrimitive.Overlay data-slot="alert-dialog-overlay" ref={finishEntryAnimation} className={OVERLAY} />
      <AlertDialogSurface className={contentClasses("centred", width, className)} {...props} />
    </AlertPrimitive.Portal>
  );
}

export function AlertDialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="alert-dialog-header" className={cn("flex flex-col gap-1.5", className)} {...props} />;
}

export function AlertDialogFooter({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="alert-dialog-footer" className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)} {...props} />;
}

export function AlertDialogTitle({ className, ...props }: ComponentProps<typeof AlertPrimitive.Title>) {
  return <AlertPrimitive.Title data-slot="alert-dialog-title" className={cn("text-lg leading-tight font-semibold", className)} {...props} />;
}

export function AlertDialogDescription({ className, ...props }: ComponentProps<typeof AlertPrimitive.Description>) {
  return (
    <AlertPrimitive.Description data-slot="alert-dialog-description" className={cn("text-sm text-muted-foreground", className)} {...props} />
  );
}

export function AlertDialogAction({
  className,
  variant = "default",
  ...props
}: ComponentProps<typeof AlertPrimitive.Action> & { variant?: ButtonVariant }) {
  return <AlertPrimitive.Action data-slot="alert-dialog-action" className={buttonClasses(variant, "default", className)} {...props} />;
}

export function AlertDialogCancel({ className, ...props }: ComponentProps<typeof AlertPrimitive.Cancel>) {
  return <AlertPrimitive.Cancel data-slot="alert-dialog-cancel" className={buttonClasses("outline", "default", className)} {...props} />;
}
