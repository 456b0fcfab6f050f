// The shortcut reference: every shortcut of the page, by group. Opened from
// the command palette and the settings screen through `openShortcutReference`.
import { useSyncExternalStore } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../ui/dialog";
import { Kbd } from "../ui/kbd";
import { SHORTCUT_GROUPS } from "./shortcuts";

let open = false;
const subscribers = new Set<() => void>();

function setOpen(value: boolean): void {
  if (value === open) return;
  open = value;
  for (const notify of subscribers) notify();
}

/** Opens the reference dialog (it is mounted once, in the app frame). */
export function openShortcutReference(): void {
  setOpen(true);
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** A keys text split at " / " into its alternatives, each shown as keys. */
function KeyAlternatives({ keys }: { keys: string }) {
  const alternatives = keys.split(" / ");
  return (
    <span className="flex shrink-0 items-center gap-1">
      {alternatives.map((alternative, index) => (
        <span key={index} className="flex items-center gap-1">
          {index > 0 && <span className="text-xs text-faint">/</span>}
          <Kbd keys={alternative} />
        </span>
      ))}
    </span>
  );
}

export function ShortcutReferenceDialog() {
  const isOpen = useSyncExternalStore(subscribe, () => open, () => open);
  return (
    <Dialog open={isOpen} onOpenChange={setOpen}>
      <DialogContent width="xl" className="max-h-[85vh] grid-rows-[auto_minmax(0,1fr)] overflow-hidden">
        <DialogHeader>
          <DialogTitle>Keyboard shortcuts</DialogTitle>
          <DialogDescription>Shortcuts accelerate visible actions; focused inputs keep their native keys.</DialogDescription>
        </DialogHeader>
        <div className="-mx-2 grid min-h-0 grid-cols-1 gap-x-8 gap-y-5 overflow-y-auto px-2 pb-1 md:grid-cols-2">
          {SHORTCUT_GROUPS.map((group) => (
            <section key={group.title} aria-label={group.title}>
              <h3 className="mb-1.5 text-[0.7rem] font-semibold tracking-wider text-faint uppercase">{group.title}</h3>
              <ul className="divide-y divide-border/70">
                {group.shortcuts.map((shortcut) => (
                  <li key={shortcut.action + shortcut.keys} className="flex items-start justify-between gap-4 py-1.5">
                    <span className="min-w-0">
                      <span className="block text-sm">{shortcut.action}</span>
                      {shortcut.note && <span className="block text-xs text-muted-foreground">{shortcut.note}</span>}
                    </span>
                    <KeyAlternatives keys={shortcut.keys} />
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      </DialogContent>
    </Dialog>
  );
}
