// Where the focus goes back to when a dialog opened from a menu item closes.
// A dialog hands the focus back to what held it when it opened, but the
// item that opened it is gone by then (its menu closes as the dialog
// opens), and the focus would fall to the page body. So a chosen item notes
// the button that opened its menu, and a dialog that opens within the same
// task takes that button as the one to give the focus back to.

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
  const opener = menuOpenerOf(item);
  if (opener === null) return;
  noted = opener;
  setTimeout(() => {
    if (noted === opener) noted = null;
  }, 0);
}

/** The opener noted in this task, if any; taken once. */
export function takeMenuOpener(): HTMLElement | null {
  const opener = noted;
  noted = null;
  return opener;
}

/** Gives the focus back to `opener` at a dialog's closing, in place of the
 * dialog's own choice, while `opener` is still on the page. */
export function returnFocusTo(opener: HTMLElement | null, event: Event): void {
  if (opener === null || !opener.isConnected) return;
  event.preventDefault();
  opener.focus();
}
