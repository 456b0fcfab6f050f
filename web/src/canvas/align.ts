// Aligning and spacing out selected cards. Cards are aligned within their
// own frame (grouped by the node they hang in), so frame-relative positions
// are compared only with each other. Results are whole units, and only cards
// that move by more than half a unit are returned.

export type AlignAction = "left" | "centre-x" | "right" | "top" | "centre-y" | "bottom" | "distribute-x" | "distribute-y";

export const ALIGN_LABELS: Record<AlignAction, string> = {
  left: "Align left edges",
  "centre-x": "Align vertical centres",
  right: "Align right edges",
  top: "Align top edges",
  "centre-y": "Align horizontal centres",
  bottom: "Align bottom edges",
  "distribute-x": "Space cards out across",
  "distribute-y": "Space cards out down",
};

export const ALIGN_MENU: readonly [AlignAction, string][] = [
  ["left", "Left edges"],
  ["centre-x", "Vertical centres"],
  ["right", "Right edges"],
  ["top", "Top edges"],
  ["centre-y", "Horizontal centres"],
  ["bottom", "Bottom edges"],
  ["distribute-x", "Space out across"],
  ["distribute-y", "Space out down"],
];

export interface Box {
  id: string;
  /** The node it is positioned in (a frame), or null on the plane. */
  parent: string | null;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Moved {
  id: string;
  from: { x: number; y: number };
  to: { x: number; y: number };
}

type Axis = "x" | "y";

function alignGroup(boxes: Box[], action: AlignAction): Map<string, { x: number; y: number }> {
  const out = new Map<string, { x: number; y: number }>();
  const axis: Axis = action === "left" || action === "centre-x" || action === "right" || action === "distribute-x" ? "x" : "y";
  const size = (b: Box) => (axis === "x" ? b.width : b.height);
  const start = Math.min(...boxes.map((b) => b[axis]));
  const end = Math.max(...boxes.map((b) => b[axis] + size(b)));
  const set = (b: Box, value: number) => out.set(b.id, axis === "x" ? { x: value, y: b.y } : { x: b.x, y: value });
  switch (action) {
    case "left":
    case "top":
      for (const b of boxes) set(b, start);
      break;
    case "right":
    case "bottom":
      for (const b of boxes) set(b, end - size(b));
      break;
    case "centre-x":
    case "centre-y": {
      const middle = (start + end) / 2;
      for (const b of boxes) set(b, middle - size(b) / 2);
      break;
    }
    case "distribute-x":
    case "distribute-y": {
      if (boxes.length < 3) break;
      const centre = (b: Box) => b[axis] + size(b) / 2;
      const sorted = [...boxes].sort((a, b) => centre(a) - centre(b));
      const first = centre(sorted[0]!);
      const step = (centre(sorted[sorted.length - 1]!) - first) / (sorted.length - 1);
      sorted.forEach((b, i) => {
        if (i > 0 && i < sorted.length - 1) set(b, first + step * i - size(b) / 2);
      });
      break;
    }
  }
  return out;
}

/** The cards that move, with their old and new positions. */
export function alignBoxes(boxes: readonly Box[], action: AlignAction): Moved[] {
  const groups = new Map<string | null, Box[]>();
  for (const box of boxes) {
    let group = groups.get(box.parent);
    if (!group) groups.set(box.parent, (group = []));
    group.push(box);
  }
  const moved: Moved[] = [];
  for (const group of groups.values()) {
    const targets = alignGroup(group, action);
    for (const box of group) {
      const target = targets.get(box.id);
      if (!target) continue;
      const to = { x: Math.round(target.x), y: Math.round(target.y) };
      if (Math.abs(to.x - box.x) > 0.5 || Math.abs(to.y - box.y) > 0.5) moved.push({ id: box.id, from: { x: box.x, y: box.y }, to });
    }
  }
  return moved;
}
