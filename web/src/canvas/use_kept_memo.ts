// A memo whose last value outlives a render that React throws away. A
// transition's render that is interrupted (by a more urgent update) or that
// waits on a suspended child starts again from the last committed state, and
// useMemo's values from the discarded render go with it: at 10,000 cards that
// was a second layout of the whole map before its first drawing. The last
// inputs and value are kept in a ref, which belongs to the committed
// component and so is found by the render that starts again.
import { useRef } from "react";

interface Kept<T> {
  inputs: readonly unknown[];
  value: T;
}

export function useKeptMemo<T>(build: () => T, inputs: readonly unknown[]): T {
  const kept = useRef<Kept<T> | null>(null);
  const last = kept.current;
  if (last !== null && sameInputs(last.inputs, inputs)) return last.value;
  const value = build();
  kept.current = { inputs, value };
  return value;
}

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
}
