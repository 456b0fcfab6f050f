// @vitest-environment jsdom
// A render that React starts again (here: a transition whose child waits on
// a promise) must not build the memoised value again for the same inputs.
import { startTransition, Suspense, use, useMemo, useState } from "react";
import { createRoot } from "react-dom/client";
import { act } from "react";
import { describe, expect, it } from "vitest";
import { KeptValues, useKeptMemo } from "./use_kept_memo";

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

describe("useKeptMemo with a store of kept values", () => {
  function Built({ inputs, store, count }: { inputs: unknown[]; store: KeptValues<string>; count: () => void }) {
    const value = useKeptMemo(
      () => {
        count();
        return inputs.join("+");
      },
      inputs,
      store,
    );
    return <span>{value}</span>;
  }

  it("a component mounted again takes what an earlier one built from the same inputs, of the last two", async () => {
    const store = new KeptValues<string>(2);
    const all = { id: "all" };
    const tagged = { id: "tagged" };
    const other = { id: "other" };
    let builds = 0;
    const count = () => builds++;
    const root = createRoot(document.createElement("div"));
    const show = (inputs: unknown[]) => act(async () => root.render(<Built key={String(builds)} inputs={inputs} store={store} count={count} />));
    // Each render below mounts the component afresh (its key changes with every build).
    await show([all, 1]);
    await show([tagged, 1]);
    await act(async () => root.unmount());
    const again = createRoot(document.createElement("div"));
    await act(async () => again.render(<Built inputs={[all, 1]} store={store} count={count} />));
    expect(builds).toBe(2);
    await act(async () => again.render(<Built inputs={[tagged, 1]} store={store} count={count} />));
    expect(builds).toBe(2);
    await act(async () => again.render(<Built inputs={[other, 1]} store={store} count={count} />));
    await act(async () => again.render(<Built inputs={[all, 2]} store={store} count={count} />));
    expect(builds).toBe(4);
    // Two newer inputs pushed the first one out.
    await act(async () => again.render(<Built inputs={[tagged, 1]} store={store} count={count} />));
    expect(builds).toBe(5);
    await act(async () => again.unmount());
  });
});
