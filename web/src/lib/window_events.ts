// Events the page sends to itself on the window, between parts that do not
// know each other (a button in the rail and the palette; a reader's inner
// frame and the workspace around it). Names are page contract.

export const WINDOW_EVENTS = {
  openPalette: "stackmere:open-palette",
  find: "stackmere:find",
  recall: "stackmere:recall",
  translateSelection: "stackmere:translate-selection",
  selectionShortcut: "stackmere:selection-shortcut",
  ttsDigit: "stackmere:tts-digit",
  ttsSpace: "stackmere:tts-space",
} as const;

export type WindowEventName = (typeof WINDOW_EVENTS)[keyof typeof WINDOW_EVENTS];

/** Sends a page-internal event, with its payload as the event's detail. */
export function sendWindowEvent(name: WindowEventName, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Listens for a page-internal event; answers the function that stops it. */
export function onWindowEvent<T = unknown>(name: WindowEventName, handler: (detail: T) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<T>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}
