// Immersive mode: the navigation rail folds away so a screen has the whole
// window. A page-wide boolean with subscribers; never stored, so every start
// begins outside it.
import { useCallback, useSyncExternalStore } from "react";

let immersive = false;
const subscribers = new Set<() => void>();

/** Sets the mode; setting it to its current value notifies nobody. */
export function setImmersive(value: boolean): void {
  if (value === immersive) return;
  immersive = value;
  for (const notify of subscribers) notify();
}

export function toggleImmersive(): void {
  setImmersive(!immersive);
}

export function isImmersive(): boolean {
  return immersive;
}

/** Subscribes to changes; answers the unsubscribe function. */
export function subscribeImmersive(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The current mode and a toggle, for components. */
export function useImmersive(): { immersive: boolean; toggle: () => void } {
  const value = useSyncExternalStore(subscribeImmersive, isImmersive, isImmersive);
  const toggle = useCallback(() => toggleImmersive(), []);
  return { immersive: value, toggle };
}
