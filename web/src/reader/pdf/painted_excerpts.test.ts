import { describe, expect, it } from "vitest";
import { makeCard } from "../../ipc/testing/make_card";
import { marksByPage, pagePainter, type PaintInputs } from "./painted_excerpts";

const rect = (y: number) => ({ x: 0.1, y, w: 0.5, h: 0.02 });
const pdf = (page: number, more: Record<string, unknown> = {}) => JSON.stringify({ kind: "pdf", page, rects: [rect(0.2)], ...more });
const PLAIN: PaintInputs = { rotation: 0, recall: false, revealed: new Set(), selectedCardId: null };

const cards = [
  makeCard("on3", { anchor: pdf(3) }),
  makeCard("runs-on", { anchor: pdf(3, { continues: [{ page: 4, rects: [rect(0.05)] }] }) }),
  makeCard("lasso", { anchor: pdf(4, { polygon: [{ x: 0.1, y: 0.1 }, { x: 0.5, y: 0.1 }, { x: 0.3, y: 0.4 }] }) }),
  makeCard("book", { anchor: JSON.stringify({ kind: "epub", cfi: "epubcfi(/6/2!/4/2)", quote: { exact: "x" } }) }),
  makeCard("broken", { anchor: "{not json" }),
  makeCard("note"),
];

describe("the excerpts painted on a page", () => {
  const byPage = marksByPage(cards);
  it.each([
    { page: 3, painted: [{ id: "on3", rects: [rect(0.2)] }, { id: "runs-on", rects: [rect(0.2)] }] },
    { page: 4, painted: [{ id: "runs-on", rects: [rect(0.05)] }, { id: "lasso", rects: [] }] },
    { page: 5, painted: [] },
  ])("page $page paints the cards that touch it, in list order", ({ page, painted }) => {
    const shown = pagePainter()(byPage, page, PLAIN);
    expect(shown.map((e) => ({ id: e.cardId, rects: e.rects }))).toEqual(painted);
  });

  it("paints a lasso as its polygon on its own page only, turned with the page", () => {
    const [lasso] = pagePainter()(byPage, 4, { ...PLAIN, rotation: 90 }).filter((e) => e.cardId === "lasso");
    expect(lasso!.polygon![0]).toEqual({ x: 0.9, y: 0.1 });
  });

  it.each([
    { inputs: { ...PLAIN, selectedCardId: "on3" }, flags: [[true, false], [false, false]] },
    { inputs: { ...PLAIN, recall: true, revealed: new Set(["runs-on"]) }, flags: [[false, true], [false, false]] },
  ])("flags the selected card and the cards recall hides", ({ inputs, flags }) => {
    const shown = pagePainter()(byPage, 3, inputs);
    expect(shown.map((e) => [e.selected, e.hidden])).toEqual(flags);
  });
});

describe("a page's painted list is kept while nothing on it changes", () => {
  it.each([
    { what: "the selection moves between cards of other pages", change: { selectedCardId: "lasso" }, kept: true },
    { what: "the selection moves onto one of its cards", change: { selectedCardId: "on3" }, kept: false },
    { what: "recall hides its cards", change: { recall: true }, kept: false },
    { what: "the page turns", change: { rotation: 180 as const }, kept: false },
  ])("when $what: kept $kept", ({ change, kept }) => {
    const paint = pagePainter();
    const byPage = marksByPage(cards);
    const first = paint(byPage, 3, PLAIN);
    expect(paint(byPage, 3, { ...PLAIN, ...change }) === first).toBe(kept);
  });

  it("keeps it over a refreshed card list, and not once one of its cards changes colour", () => {
    const paint = pagePainter();
    const first = paint(marksByPage(cards), 3, PLAIN);
    expect(paint(marksByPage([...cards]), 3, PLAIN)).toBe(first);
    const recoloured = cards.map((card) => (card.id === "on3" ? { ...card, color: "blue" } : card));
    const after = paint(marksByPage(recoloured), 3, PLAIN);
    expect(after).not.toBe(first);
    expect(after.map((e) => e.color)).toEqual(["blue", "yellow"]);
  });
});
