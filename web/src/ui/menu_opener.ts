// Where the focus goes back to when a dialog closes: what opened it. The
// dialog kit notes what holds the focus once its effects run, and by then
// a field of the dialog may have taken the focus by itself, or the menu
// item that opened it be gone (its menu closes as the dialog opens); either
// way the focus would fall to the page body at the closing. So the opener
// is read as the dialog is first drawn, and a chosen menu item notes the
// button that opened its menu, for a dialog that opens within the same task.

let noted: HTMLElement | null = null;

/** The button that opened the menu holding `item`: through sub-menus, the
 * trigger of the outermost one. Null outside a menu. */
export function menuOpenerOf(item: Element): HTMLElement | null {
  let opener: HTMLElement | null = null;
  let menu = item.closest('[role="menu"]');
  while (menu !== null && menu.id !== "") {
    const trigger = document.querySelector<HTMLElement>(`[aria-controls="${CSS.escape(menu.id)}"]`);
    if (trigger === null) break;
    opener = trigger;
    menu = trigger.closest('[role="menu"]');
  }
  return opener;
}

/** Notes the opener of the menu holding the chosen `item`, for a dialog the
 * choice opens now; a choice that opens none leaves nothing behind. */
export function noteMenuOpener(item: Element): void {
  noteDialogOpener(menuOpenerOf(item));
}

/** Notes `opener` for a dialog that opens within this task, in place of
 * what holds the focus then (a dialog opened as another closes). */
export function noteDialogOpener(opener: HTMLElement | null): void {
  if (opener === null) return;
  noted = opener;
  setTimeout(() => {
    if (noted === opener) noted = null;
  }, 0);
}

/** What holds the focus, unless nothing does. */
export function focusedElement(): HTMLElement | null {
  const focused = document.activeElement;
  return focused instanceof HTMLElement && focused !== document.body ? focused : null;
}

/** What a dialog opening now gives the focus back to: the opener noted in
 * this task (taken once), else what holds the focus. Read as the dialog is
 * first drawn, before a field of it takes the focus by itself. */
export function takeDialogOpener(): HTMLElement | null {
  const opener = noted;
  noted = null;
  return opener ?? focusedElement();
}

/** Gives the focus back to `opener` at a dialog's closing, in place of the
 * dialog's own choice, while `opener` is still on the page. */
export function returnFocusTo(opener: HTMLElement | null, event: Event): void {
  if (opener === null || !opener.isConnected) return;
  event.preventDefault();
  opener.focus();
}
