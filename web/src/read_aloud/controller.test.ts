import { describe, expect, it } from "vitest";
import { ReadAloudController, type ActiveSentence, type ReadAloudSource, type ReadAloudStatus } from "./controller";
import { FakeEngine, settle } from "./testing/fake_engine";

function setup(units: string[], { canPause = false, failUnit = 0 } = {}) {
  const engine = new FakeEngine(canPause);
  const states: { status: ReadAloudStatus; active: ActiveSentence | null }[] = [];
  const errors: string[] = [];
  const revealed: number[] = [];
  const controller = new ReadAloudController(engine, {
    getParams: () => ({ voiceId: "", rate: 1, pitch: 1 }),
    onState: (state) => states.push(state),
    onError: (message) => errors.push(message),
  });
  const source: ReadAloudSource = {
    unitCount: units.length,
    getUnitText: async (n) => {
      if (n === failUnit) throw new Error("page text unreadable");
      return units[n - 1]!;
    },
    reveal: (n) => revealed.push(n),
  };
  const last = () => states.at(-1)!;
  return { engine, controller, source, states, errors, revealed, last };
}

describe("ReadAloudController", () => {
  it("reads every sentence of every unit, skipping blank units, then goes idle", async () => {
    const t = setup(["One. Two.", "   ", "Three."]);
    await t.controller.start(t.source);
    expect(t.engine.texts()).toEqual(["One."]);
    expect(t.last()).toEqual({ status: "playing", active: { unit: 1, index: 0, text: "One.", start: 0, end: 4 } });
    t.engine.finish();
    t.engine.finish();
    await settle();
    expect(t.engine.texts()).toEqual(["One.", "Two.", "Three."]);
    expect(t.revealed).toEqual([1, 3]);
    t.engine.finish();
    await settle();
    expect(t.last()).toEqual({ status: "idle", active: null });
  });

  it("starts at a character offset inside a sentence and reports the offset as its start", async () => {
    const t = setup(["First sentence here. Second one follows."]);
    await t.controller.start(t.source, { unit: 1, charOffset: 6 });
    expect(t.engine.last.text).toBe("sentence here.");
    expect(t.last().active).toMatchObject({ index: 0, start: 6, end: 20, text: "sentence here." });
  });

  it("ends after the sentence holding the stop mark, cut at the mark", async () => {
    const t = setup(["Alpha beta. Gamma delta. Epsilon.", "Never read."]);
    await t.controller.start(t.source, { endUnit: 1, endOffset: 18 });
    t.engine.finish();
    await settle();
    expect(t.engine.last.text).toBe("Gamma");
    expect(t.last().active).toMatchObject({ start: 12, end: 18 });
    t.engine.finish();
    await settle();
    expect(t.engine.texts()).toEqual(["Alpha beta.", "Gamma"]);
    expect(t.last().status).toBe("idle");
  });

  it("restarts web speech from the last word reached after a pause", async () => {
    const t = setup(["The quick brown fox jumps."]);
    await t.controller.start(t.source);
    t.engine.last.options.onBoundary?.(10); // "brown"
    t.controller.toggle();
    expect(t.last().status).toBe("paused");
    t.controller.toggle();
    expect(t.engine.texts()).toEqual(["The quick brown fox jumps.", "brown fox jumps."]);
    expect(t.engine.resumes).toBe(0);
    // A late end of the interrupted utterance moves nothing.
    t.engine.spoken[0]!.options.onEnd?.();
    expect(t.engine.spoken).toHaveLength(2);
  });

  it("resumes an engine that really paused without speaking again", async () => {
    const t = setup(["Held here. Then on."], { canPause: true });
    await t.controller.start(t.source);
    t.controller.toggle();
    t.controller.toggle();
    expect(t.engine.resumes).toBe(1);
    expect(t.engine.texts()).toEqual(["Held here."]);
    expect(t.last().status).toBe("playing");
    t.controller.setRate(2);
    expect(t.engine.rates).toEqual([2]);
  });

  it("steps back across blank units and repeats the very first sentence", async () => {
    const t = setup(["A one. A two.", "", "C one."]);
    await t.controller.start(t.source, { unit: 3 });
    t.controller.prev();
    await settle();
    expect(t.engine.last.text).toBe("A two.");
    t.controller.prev();
    t.controller.prev();
    await settle();
    expect(t.engine.texts()).toEqual(["C one.", "A two.", "A one.", "A one."]);
    t.controller.next();
    await settle();
    expect(t.engine.last.text).toBe("A two.");
  });

  it("keeps a pause asked for while a unit loads", async () => {
    const t = setup(["Only sentence."]);
    const started = t.controller.start(t.source);
    t.controller.toggle();
    await started;
    expect(t.engine.spoken).toHaveLength(0);
    expect(t.last()).toMatchObject({ status: "paused", active: { text: "Only sentence." } });
    t.controller.toggle();
    expect(t.engine.texts()).toEqual(["Only sentence."]);
  });

  it.each([
    ["a unit whose text fails", { failUnit: 2 }, "page text unreadable"],
    ["an engine error", {}, "synthesis-failed"],
  ])("stops on %s with its message", async (_name, options, message) => {
    const t = setup(["One.", "Two."], options);
    await t.controller.start(t.source);
    if (message === "synthesis-failed") t.engine.last.options.onError?.(message);
    else t.engine.finish();
    await settle();
    expect(t.errors).toEqual([message]);
    expect(t.last().status).toBe("idle");
  });

  it("primes the next sentence of the unit only", async () => {
    const t = setup(["First. Second.", "Third."]);
    await t.controller.start(t.source);
    t.engine.finish();
    expect(t.engine.primed).toEqual(["Second."]);
  });
});
