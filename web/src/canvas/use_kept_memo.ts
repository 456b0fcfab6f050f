// A memo whose last value outlives a render that React throws away. A
// transition's render that is interrupted (by a more urgent update) or that
// waits on a suspended child starts again from the last committed state, and
// useMemo's values from the discarded render go with it: at 10,000 cards that
// was a second layout of the whole map before its first drawing. The last
// inputs and value are kept in a ref, which belongs to the committed
// component and so is found by the render that starts again.
//
// Given a `KeptValues`, the memo also finds the values that store holds,
// whichever component built them: a canvas mounted again (the Map tab shown
// again) or handed back the card list it drew before (the workspace's tag
// filter turned off) takes the model it built then.
import { useRef } from "react";

interface Kept<T> {
  inputs: readonly unknown[];
  value: T;
}

/** The last `size` values built, with their inputs; the latest used first. */
export class KeptValues<T> {
  private entries: Kept<T>[] = [];

  constructor(private readonly size: number) {}

  find(inputs: readonly unknown[]): Kept<T> | undefined {
    return this.entries.find((entry) => sameInputs(entry.inputs, inputs));
  }

  keep(entry: Kept<T>): void {
    this.entries = [entry, ...this.entries.filter((held) => held !== entry)].slice(0, this.size);
  }
}

export function useKeptMemo<T>(build: () => T, inputs: readonly unknown[], shared?: KeptValues<T>): T {
  const kept = useRef<Kept<T> | null>(null);
  const last = kept.current;
  if (last !== null && sameInputs(last.inputs, inputs)) return last.value;
  const entry = shared?.find(inputs) ?? { inputs, value: build() };
  kept.current = entry;
  shared?.keep(entry);
  return entry.value;
}

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
}
