// A page-wide preference kept in local storage as JSON: read on first use,
// updated by merging fields, normalised, written back (a failing storage is
// ignored: the value stays in memory for the page's life) and announced to
// every subscriber at once, so every screen showing it changes together.
import { useSyncExternalStore } from "react";

export interface LocalPreference<T extends object> {
  current(): T;
  update(patch: Partial<T>): void;
  subscribe(notify: () => void): () => void;
  /** The current value and the update function. */
  use(): [T, (patch: Partial<T>) => void];
  /** Forgets the value read, so the next use reads storage again (tests). */
  resetForTests(): void;
}

/** The value of `choices` nearest to `value`, going through them in order
 * and moving only to a strictly nearer one, so a tie keeps the earlier. */
export function nearestChoice<C extends number>(choices: readonly C[], value: number): C {
  let best = choices[0] as C;
  for (const choice of choices) if (Math.abs(choice - value) < Math.abs(best - value)) best = choice;
  return best;
}

/** The field `name` of a stored value as a number; a value that is not an
 * object counts as an empty one. */
export function numberField(value: unknown, name: string): number {
  const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  return Number(record[name]);
}

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** Reads `key`; a missing, unparsable or unreadable value gives `fallback`. */
export function readPreference<T>(store: Pick<Storage, "getItem"> | null, key: string, fallback: T, normalize: (value: unknown) => T): T {
  try {
    const raw = store?.getItem(key) ?? null;
    if (raw === null) return fallback;
    return normalize(JSON.parse(raw));
  } catch {
    return fallback;
  }
}

export function createLocalPreference<T extends object>(key: string, fallback: T, normalize: (value: unknown) => T): LocalPreference<T> {
  let value: T | null = null;
  const subscribers = new Set<() => void>();
  const current = () => (value ??= readPreference(localStore(), key, fallback, normalize));
  const update = (patch: Partial<T>) => {
    value = normalize({ ...current(), ...patch });
    try {
      localStore()?.setItem(key, JSON.stringify(value));
    } catch {
      // Kept in memory only.
    }
    for (const notify of subscribers) notify();
  };
  const subscribe = (notify: () => void) => {
    subscribers.add(notify);
    return () => {
      subscribers.delete(notify);
    };
  };
  return {
    current,
    update,
    subscribe,
    use: () => [useSyncExternalStore(subscribe, current, current), update],
    resetForTests: () => {
      value = null;
    },
  };
}
