// @vitest-environment jsdom
// When the study pane's code may load: at once for the map alone or after
// the user's own change, after the reader's first view otherwise, and never
// because the workspace looked like the map alone while its lists loaded.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkspaceView } from "../lib/search_params";
import { mount } from "../ui/testing/render";
import type { StudyTab } from "./layout_store";
import { READER_FIRST_VIEW_WAIT_MS, useStudyCodeGate, type StudyCodeGate } from "./use_study_code_gate";

const prefetched: StudyTab[] = [];
vi.mock("./study_code", () => ({ prefetchStudyCode: (tab: StudyTab) => prefetched.push(tab) }));
vi.mock("../lib/idle_work", () => ({
  whenIdle: (job: () => void) => {
    const timer = setTimeout(job, 0);
    return () => clearTimeout(timer);
  },
}));

type Step = { view: WorkspaceView | null; tab?: StudyTab } | "reader shown" | "wait";

let gate: StudyCodeGate;
function Probe({ view, tab }: { view: WorkspaceView | null; tab: StudyTab }) {
  gate = useStudyCodeGate(view, tab);
  return null;
}

async function run(steps: Step[]) {
  let shown: ReturnType<typeof mount> | null = null;
  for (const step of steps) {
    if (step === "reader shown") act(() => gate.readerShown());
    else if (step === "wait") act(() => vi.advanceTimersByTime(READER_FIRST_VIEW_WAIT_MS));
    else {
      const element = <Probe view={step.view} tab={step.tab ?? "map"} />;
      if (shown) shown.rerender(element);
      else shown = mount(element);
    }
  }
  act(() => vi.advanceTimersByTime(1));
  const result = { held: gate.held, prefetched: [...prefetched] };
  shown?.unmount();
  return result;
}

beforeEach(() => {
  vi.useFakeTimers();
  prefetched.length = 0;
});
afterEach(() => vi.useRealTimers());

describe("useStudyCodeGate", () => {
  it.each<{ name: string; steps: Step[]; held: boolean; prefetched: StudyTab[] }>([
    { name: "the map alone loads at once", steps: [{ view: "map" }], held: false, prefetched: ["map"] },
    { name: "split view waits for the reader", steps: [{ view: "split" }], held: true, prefetched: [] },
    { name: "split view loads once the reader has shown its document", steps: [{ view: "split" }, "reader shown"], held: false, prefetched: ["map"] },
    { name: "reader view prefetches after the reader's first view", steps: [{ view: "reader", tab: "ask" }, "reader shown"], held: false, prefetched: ["ask"] },
    { name: "lists still loading are no view", steps: [{ view: null }, { view: "split" }], held: true, prefetched: [] },
    { name: "a tab the user chose loads at once", steps: [{ view: "split" }, { view: "split", tab: "excerpts" }], held: false, prefetched: ["excerpts"] },
    { name: "a view the user chose loads at once", steps: [{ view: "reader" }, { view: "split" }], held: false, prefetched: ["map"] },
    { name: "a reader that never tells is waited for only so long", steps: [{ view: "split" }, "wait"], held: false, prefetched: ["map"] },
  ])("$name", async ({ steps, held, prefetched }) => {
    expect(await run(steps)).toEqual({ held, prefetched });
  });
});
