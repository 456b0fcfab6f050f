// What a drag on the canvas means: which node the pointer drops onto, what
// the hint pill says while dragging, what the drop does, and how far the
// view may pan while a drag runs. Pure geometry over absolute canvas boxes.
import { clipText } from "../cards";

export interface Point {
  x: number;
  y: number;
}

export interface TargetBox {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
  /** Drawn inside a frame. */
  inFrame: boolean;
}

/** The node under the pointer: the smallest box containing it, among all
 * nodes but the dragged ones and their descendants. A card that is not in a
 * frame cannot drop onto a node inside a frame. */
export function findDropTarget(pointer: Point, boxes: readonly TargetBox[], excluded: ReadonlySet<string>, draggedInFrame: boolean): TargetBox | null {
  let best: TargetBox | null = null;
  for (const box of boxes) {
    if (excluded.has(box.id)) continue;
    if (!draggedInFrame && box.inFrame) continue;
    const inside = pointer.x >= box.x && pointer.x <= box.x + box.width && pointer.y >= box.y && pointer.y <= box.y + box.height;
    if (!inside) continue;
    if (!best || box.width * box.height < best.width * best.height) best = box;
  }
  return best;
}

export interface DropTargetInfo {
  id: string;
  title: string;
  /** A frame, or a group card. */
  holdsGroup: boolean;
  /** The target is a frame, or lies inside one: the frame's id. */
  frameId: string | null;
}

export interface DragSubject {
  /** Nodes dragged together. */
  count: number;
  isFrame: boolean;
  /** The frame the dragged card sits in, or null. */
  frameId: string | null;
  parentId: string | null;
  /** The dragged card's ancestors. */
  ancestorIds: ReadonlySet<string>;
}

export type DropOutcome =
  | { kind: "move-many" }
  | { kind: "move-group" }
  | { kind: "reposition"; inFrame: boolean }
  | { kind: "pin" }
  | { kind: "out-of-group" }
  | { kind: "reparent"; target: DropTargetInfo };

/** What dropping here does. */
export function dropOutcome(subject: DragSubject, target: DropTargetInfo | null): DropOutcome {
  if (subject.count > 1) return { kind: "move-many" };
  if (subject.isFrame) return { kind: "move-group" };
  if (subject.frameId !== null) {
    if (!target) return { kind: "out-of-group" };
    if (target.id === subject.frameId || target.id === subject.parentId) return { kind: "reposition", inFrame: true };
    return { kind: "reparent", target };
  }
  if (!target) return { kind: "pin" };
  if (target.id === subject.parentId || subject.ancestorIds.has(target.id)) return { kind: "reposition", inFrame: false };
  return { kind: "reparent", target };
}

/** The hint shown at the bottom of the canvas while dragging. */
export function dragHint(subject: DragSubject, outcome: DropOutcome): string {
  switch (outcome.kind) {
    case "move-many":
      return "Move " + subject.count + " cards";
    case "move-group":
      return "Move group";
    case "reposition":
      return outcome.inFrame ? "Reposition inside group" : "Reposition card";
    case "pin":
      return "Pin card here";
    case "out-of-group":
      return "Move out of group";
    case "reparent": {
      const title = clipText(outcome.target.title);
      return outcome.target.holdsGroup ? "Move into “" + title + "”" : "Make child of “" + title + "”";
    }
  }
}

export interface Viewport {
  x: number;
  y: number;
  zoom: number;
}

/** The pan range while a drag runs: the visible area widened by half its
 * size on every side, as React Flow's [[minX, minY], [maxX, maxY]]. */
export function dragPanLimit(viewport: Viewport, pane: { width: number; height: number }): [[number, number], [number, number]] {
  const { x, y, zoom } = viewport;
  const w = pane.width / zoom;
  const h = pane.height / zoom;
  const left = -x / zoom;
  const top = -y / zoom;
  return [
    [left - 0.5 * w, top - 0.5 * h],
    [left + 1.5 * w, top + 1.5 * h],
  ];
}
