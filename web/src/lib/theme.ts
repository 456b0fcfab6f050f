// The page's colour theme: light, dark, or following the system.
//
// The choice lives in local storage under `STORAGE_KEYS.theme` ("light" or
// "dark"; no key means follow the system, and so does any other stored word)
// and shows as the class "dark" on the document element, which selects the
// dark column of the visual tokens. Components read it with `useTheme`.
import { useSyncExternalStore } from "react";
import { STORAGE_KEYS } from "./storage_keys";

export type ThemeChoice = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored choice; anything but "light" or "dark" reads as "system". */
export function readTheme(store: Pick<Storage, "getItem"> | null = storage()): ThemeChoice {
  let stored: string | null = null;
  try {
    stored = store?.getItem(STORAGE_KEYS.theme) ?? null;
  } catch {
    stored = null;
  }
  return stored === "light" || stored === "dark" ? stored : "system";
}

function systemPrefersDark(): boolean {
  return typeof matchMedia === "function" && matchMedia(DARK_QUERY).matches;
}

/** "light" or "dark": the choice, with "system" resolved. */
export function resolveTheme(choice: ThemeChoice, prefersDark: boolean): ResolvedTheme {
  if (choice === "system") return prefersDark ? "dark" : "light";
  return choice;
}

const listeners = new Set<() => void>();

// The choice in force: read from storage on first use, then whatever this
// page last set, so a storage that refuses writes still switches the theme.
let current: ThemeChoice | null = null;

function currentChoice(): ThemeChoice {
  current ??= readTheme();
  return current;
}

/** Sets the class "dark" on the document element exactly when the choice
 * resolves to dark, and tells the components that read the theme. */
export function applyTheme(): void {
  const dark = resolveTheme(currentChoice(), systemPrefersDark()) === "dark";
  if (typeof document !== "undefined") {
    document.documentElement.classList.toggle("dark", dark);
    document.documentElement.style.colorScheme = dark ? "dark" : "light";
  }
  for (const listener of listeners) listener();
}

/** Stores "light" or "dark", removes the key for "system" (a failing write
 * is ignored), then applies. */
export function setTheme(choice: ThemeChoice): void {
  const store = storage();
  try {
    if (choice === "system") store?.removeItem(STORAGE_KEYS.theme);
    else store?.setItem(STORAGE_KEYS.theme, choice);
  } catch {
    // Storage refused; the theme still changes for this page's life.
  }
  current = choice;
  applyTheme();
}

/** Applies the stored theme, then again whenever the system's colour-scheme
 * preference changes. Called once at start-up, before the first render. */
export function initTheme(): void {
  applyTheme();
  if (typeof matchMedia === "function") matchMedia(DARK_QUERY).addEventListener("change", applyTheme);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function snapshot(): string {
  return currentChoice() + "/" + resolveTheme(currentChoice(), systemPrefersDark());
}

/** The current choice and what it resolves to, kept up to date. */
export function useTheme(): { theme: ThemeChoice; resolved: ResolvedTheme; setTheme: (choice: ThemeChoice) => void } {
  const [theme, resolved] = useSyncExternalStore(subscribe, snapshot, snapshot).split("/") as [ThemeChoice, ResolvedTheme];
  return { theme, resolved, setTheme };
}
