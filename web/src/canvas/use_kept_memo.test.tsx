// @vitest-environment jsdom
// A render that React starts again (here: a transition whose child waits on
// a promise) must not build the memoised value again for the same inputs.
import { startTransition, Suspense, use, useMemo, useState } from "react";
import { createRoot } from "react-dom/client";
import { act } from "react";
import { describe, expect, it } from "vitest";
import { useKeptMemo } from "./use_kept_memo";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Memo = (build: () => number, inputs: readonly unknown[]) => number;

async function buildsDuringOneTransition(memo: Memo): Promise<number> {
  let builds = 0;
  let release: () => void = () => {};
  const waiting = new Promise<void>((done) => (release = done));
  let show: (n: number) => void = () => {};
  function Waits({ on }: { on: Promise<void> | null }) {
    if (on) use(on);
    return null;
  }
  function Map() {
    const [n, setN] = useState(0);
    show = setN;
    const value = memo(() => {
      builds++;
      return n * 2;
    }, [n]);
    return (
      <>
        <span>{value}</span>
        <Waits on={n > 0 ? waiting : null} />
      </>
    );
  }
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Suspense fallback={null}><Map /></Suspense>));
  builds = 0;
  await act(async () => startTransition(() => show(1)));
  await act(async () => release());
  await act(async () => root.unmount());
  return builds;
}

describe("useKeptMemo", () => {
  it("builds once for a render started again, where useMemo builds anew", async () => {
    expect(await buildsDuringOneTransition((build, inputs) => useMemo(build, inputs))).toBeGreaterThan(1);
    expect(await buildsDuringOneTransition(useKeptMemo)).toBe(1);
  });
});
