import { describe, expect, it } from "vitest";
import { DEFAULT_APPEARANCE, isDefaultAppearance, normalizeAppearance } from "./reading_appearance";

describe("normalizeAppearance", () => {
  it.each([
    ["nothing stored", null, {}],
    ["font size clamped", { fontSize: 40 }, { fontSize: 28 }],
    ["font size rounded", { fontSize: 15.6 }, { fontSize: 16 }],
    ["unknown tone", { tone: "dark" }, { tone: "paper" }],
    ["line height to one decimal", { lineHeight: 1.74 }, { lineHeight: 1.7 }],
    ["line height below range", { lineHeight: 0.5 }, { lineHeight: 1.2 }],
    ["margin not a number", { margin: "12" }, { margin: 6 }],
    ["infinite rate", { ttsRate: Infinity }, { ttsRate: 1 }],
    ["pitch clamped", { ttsPitch: 2.46 }, { ttsPitch: 2 }],
    ["voice kept", { ttsVoiceUri: "x" }, { ttsVoiceUri: "x" }],
    ["valid choices kept", { flow: "scrolled", fontFamily: "sans", tone: "night" }, { flow: "scrolled", fontFamily: "sans", tone: "night" }],
    ["bad choices", { flow: "both", fontFamily: 3 }, {}],
  ])("%s", (_name, stored, changed) => {
    expect(normalizeAppearance(stored)).toEqual({ ...DEFAULT_APPEARANCE, ...changed });
  });

  it("knows the default record", () => {
    expect(isDefaultAppearance(normalizeAppearance({}))).toBe(true);
    expect(isDefaultAppearance(normalizeAppearance({ ttsRate: 1.1 }))).toBe(false);
  });
});
