import { describe, expect, it } from "vitest";
import { dragHint, dragPanLimit, dropOutcome, findDropTarget, type DragSubject, type DropTargetInfo, type TargetBox } from "./drag_rules";

const box = (id: string, x: number, y: number, width: number, height: number, inFrame = false): TargetBox => ({ id, x, y, width, height, inFrame });

describe("drop target", () => {
  const frame = box("frame", 0, 0, 600, 400);
  const member = box("member", 18, 48, 248, 128, true);
  const loose = box("loose", 700, 0, 248, 128);
  const boxes = [frame, member, loose];

  it.each([
    ["the smallest box under the pointer wins", { x: 50, y: 60 }, new Set<string>(), true, "member"],
    ["a card outside frames cannot target a member", { x: 50, y: 60 }, new Set<string>(), false, "frame"],
    ["the dragged node and its descendants are skipped", { x: 50, y: 60 }, new Set(["member"]), true, "frame"],
    ["nothing under the pointer", { x: 650, y: 500 }, new Set<string>(), false, null],
    ["edges count as inside", { x: 948, y: 128 }, new Set<string>(), false, "loose"],
  ])("%s", (_why, pointer, excluded, inFrame, expected) => {
    expect(findDropTarget(pointer, boxes, excluded, inFrame)?.id ?? null).toBe(expected);
  });
});

describe("drop outcome and hint", () => {
  const card: DragSubject = { count: 1, isFrame: false, frameId: null, parentId: "p", ancestorIds: new Set(["p", "root"]) };
  const member: DragSubject = { count: 1, isFrame: false, frameId: "f", parentId: "m", ancestorIds: new Set(["m", "f"]) };
  const target = (id: string, title: string, holdsGroup = false): DropTargetInfo => ({ id, title, holdsGroup, frameId: null });
  const long = "A title that runs on for much longer than the hint can show";

  it.each<[string, DragSubject, DropTargetInfo | null, string, string]>([
    ["several nodes", { ...card, count: 3 }, null, "move-many", "Move 3 cards"],
    ["a frame", { ...card, isFrame: true }, target("x", "X"), "move-group", "Move group"],
    ["member, no target", member, null, "out-of-group", "Move out of group"],
    ["member onto its frame", member, target("f", "F", true), "reposition", "Reposition inside group"],
    ["member onto its parent", member, target("m", "M"), "reposition", "Reposition inside group"],
    ["member onto another frame", member, target("g", "Other", true), "reparent", "Move into “Other”"],
    ["member onto a card", member, target("c", "Card"), "reparent", "Make child of “Card”"],
    ["card, no target", card, null, "pin", "Pin card here"],
    ["card onto its parent", card, target("p", "P"), "reposition", "Reposition card"],
    ["card onto an ancestor", card, target("root", "Root"), "reposition", "Reposition card"],
    ["card onto a group", card, target("g", "Group", true), "reparent", "Move into “Group”"],
    ["card onto a long title", card, target("c", long), "reparent", "Make child of “A title that runs on for much longer than…”"],
  ])("%s", (_why, subject, to, kind, hint) => {
    const outcome = dropOutcome(subject, to);
    expect(outcome.kind).toBe(kind);
    expect(dragHint(subject, outcome)).toBe(hint);
  });
});

describe("pan limit while dragging", () => {
  it.each([
    [{ x: 0, y: 0, zoom: 1 }, { width: 800, height: 600 }, [[-400, -300], [1200, 900]]],
    [{ x: -200, y: 100, zoom: 2 }, { width: 800, height: 600 }, [[-100, -200], [700, 400]]],
  ])("viewport %j in pane %j", (viewport, pane, expected) => {
    expect(dragPanLimit(viewport, pane)).toEqual(expected);
  });
});
