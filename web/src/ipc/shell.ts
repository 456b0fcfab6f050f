// What the page asks of the shell itself rather than of a command: native
// open and save dialogs, full screen, and the file drops the shell reports.
//
// These go through the same client as commands (built-in names beginning
// with "__"), so serve mode answers them too: its dialogs are answered by the
// browser suite, its drops simulated.
import { invoke, listen } from "./runtime";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

function frozen<T extends object>(options: T): T {
  return Object.freeze({ ...options });
}

/** The chosen paths (one element unless `multiple`), or null when cancelled. */
export async function openDialog(options: OpenDialogOptions = {}): Promise<string[] | null> {
  const answer = await invoke<string | string[] | null>("__dialog_open", frozen(options) as Record<string, unknown>);
  if (answer === null || answer === undefined) return null;
  return Array.isArray(answer) ? answer : [answer];
}

/** The chosen path, or null when cancelled. */
export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  const answer = await invoke<string | null>("__dialog_save", frozen(options) as Record<string, unknown>);
  return typeof answer === "string" ? answer : null;
}

export function setFullscreen(fullscreen: boolean): Promise<null> {
  return invoke<null>("__window_set_fullscreen", { fullscreen });
}

export function isFullscreen(): Promise<boolean> {
  return invoke<boolean>("__window_is_fullscreen", {});
}

export interface DropPosition {
  x: number;
  y: number;
}

/** One step of a file drag over the window. */
export type FileDropEvent =
  | { type: "enter"; paths: string[] }
  | { type: "over"; position: DropPosition }
  | { type: "leave" }
  | { type: "drop"; paths: string[]; position: DropPosition };

interface DropPayload {
  paths?: unknown;
  position?: unknown;
}

function pathsOf(payload: DropPayload | null): string[] {
  const paths = payload?.paths;
  return Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string") : [];
}

function positionOf(payload: DropPayload | null): DropPosition {
  const p = payload?.position as Partial<DropPosition> | undefined;
  return { x: typeof p?.x === "number" ? p.x : 0, y: typeof p?.y === "number" ? p.y : 0 };
}

// The files held over the window now, or null when none are. Kept from the
// page's start (trackFilesHeldOver), so that a screen which begins to
// listen while a drag is already over the window learns of it at once,
// instead of only when the files leave and come back: the shell says
// "drag-enter" once per drag.
let heldPaths: string[] | null = null;
let tracking = false;

/** Starts following the drags over the window; the entry calls it once,
 * before any screen listens. Calling it again does nothing. */
export function trackFilesHeldOver(): void {
  if (tracking) return;
  tracking = true;
  listen<DropPayload>("drag-enter", ({ payload }) => (heldPaths = pathsOf(payload)));
  // A drag that entered before the page listened is seen by its moves.
  listen<DropPayload>("drag-over", () => (heldPaths ??= []));
  listen<DropPayload>("drag-leave", () => (heldPaths = null));
  listen<DropPayload>("drag-drop", () => (heldPaths = null));
}

/** Subscribes to file drags and drops onto the window ("drag-enter",
 * "drag-over", "drag-leave", "drag-drop"); answers the unsubscribe function.
 * When files are held over the window already, `handler` is told so at once
 * with an "enter". */
export function onFileDrop(handler: (event: FileDropEvent) => void): () => void {
  trackFilesHeldOver();
  const stops = [
    listen<DropPayload>("drag-enter", ({ payload }) => handler({ type: "enter", paths: pathsOf(payload) })),
    listen<DropPayload>("drag-over", ({ payload }) => handler({ type: "over", position: positionOf(payload) })),
    listen<DropPayload>("drag-leave", () => handler({ type: "leave" })),
    listen<DropPayload>("drag-drop", ({ payload }) =>
      handler({ type: "drop", paths: pathsOf(payload), position: positionOf(payload) }),
    ),
  ];
  if (heldPaths !== null) handler({ type: "enter", paths: [...heldPaths] });
  return () => stops.forEach((stop) => stop());
}
