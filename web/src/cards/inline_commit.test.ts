import { describe, expect, it } from "vitest";
import type { Card } from "../ipc/records";
import type { CommitIntent } from "./CardNode";
import { hasContent, inlineCommitPlan } from "./inline_commit";
import { makeCard } from "../ipc/testing/make_card";

// The rule as first written: an empty card closed with no intent is deleted
// without a history step, whether or not this edit created it.
function firstRule(card: Card, typed: string, intent: CommitIntent): "discard" | "keep" {
  return typed.trim() === "" && intent === "none" && !hasContent(card) ? "discard" : "keep";
}

describe("closing the inline editor", () => {
  const blank = makeCard("c1", { displayTitle: null });

  it("the first rule deleted an existing blank card closed with Escape, with no way back", () => {
    expect(firstRule(blank, "", "none")).toBe("discard");
  });

  it("an existing blank card closed with Escape stays, and nothing is sent", () => {
    expect(inlineCommitPlan(blank, "", "none", false)).toEqual({ kind: "keep", saveTitle: null, recordCreation: false, intent: "none" });
  });

  it.each<[string, Partial<Card>, string, CommitIntent, boolean, string]>([
    ["a card just made, left empty, closed", {}, "  ", "none", true, "discard"],
    ["a card just made, left empty, Enter for a sibling", {}, "", "sibling", true, "keep"],
    ["a card just made with a note", { noteMd: "n" }, "", "none", true, "keep"],
    ["a card just made with an anchor", { anchor: "{}" }, "", "none", true, "keep"],
    ["a card just made and titled", {}, "Title", "none", true, "keep"],
  ])("%s: %s", (_name, fields, typed, intent, pending, expected) => {
    expect(inlineCommitPlan(makeCard("c", fields), typed, intent, pending).kind).toBe(expected);
  });

  it("saves the title only when it changed beyond spacing, and records creation of a pending card", () => {
    const titled = makeCard("c", { displayTitle: "Two words" });
    expect(inlineCommitPlan(titled, " Two   words ", "sibling", false)).toMatchObject({ saveTitle: null, recordCreation: false });
    expect(inlineCommitPlan(titled, "Other", "child", true)).toMatchObject({ saveTitle: "Other", recordCreation: true, intent: "child" });
    expect(inlineCommitPlan(titled, "", "none", false)).toMatchObject({ kind: "keep", saveTitle: "" });
  });
});
