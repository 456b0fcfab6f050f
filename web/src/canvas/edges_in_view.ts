// The edges handed to React Flow: those whose two ends' boxes reach into a
// region of the plane around the view, rather than every edge of the map.
// The flow indexes each edge it is given by both its ends (at 10,000 cards
// that index alone took a fifth of a second of one task) and tests each
// against the view on every change of its stores; an edge far outside the
// view is drawn by neither, so leaving it out changes nothing on screen.
import type { Edge } from "@xyflow/react";
import type { CanvasModel } from "./canvas_model";
import type { Rect } from "./viewport";

/** The model's edges with the box spanning both ends of each, built once
 * per model. */
export interface EdgeBoxes {
  edges: Edge[];
  /** Four numbers per edge: left, top, right, bottom. */
  boxes: Float64Array;
}

export function edgeBoxes(model: CanvasModel, card: { width: number; height: number }): EdgeBoxes {
  const sizes = new Map<string, { width: number; height: number }>();
  for (const node of model.nodes) if (node.type === "frame") sizes.set(node.id, { width: node.width ?? 0, height: node.height ?? 0 });
  const { edges, absolute } = model;
  const boxes = new Float64Array(edges.length * 4);
  for (let i = 0; i < edges.length; i++) {
    const edge = edges[i]!;
    const a = absolute.get(edge.source);
    const b = absolute.get(edge.target);
    // An end without a place is kept in every region.
    if (!a || !b) {
      boxes.set([-Infinity, -Infinity, Infinity, Infinity], i * 4);
      continue;
    }
    const sa = sizes.get(edge.source) ?? card;
    const sb = sizes.get(edge.target) ?? card;
    boxes[i * 4] = Math.min(a.x, b.x);
    boxes[i * 4 + 1] = Math.min(a.y, b.y);
    boxes[i * 4 + 2] = Math.max(a.x + sa.width, b.x + sb.width);
    boxes[i * 4 + 3] = Math.max(a.y + sa.height, b.y + sb.height);
  }
  return { edges, boxes };
}

/** The edges whose box meets `region`, and every edge with an end in
 * `keep` (the selected cards, which a drag may carry anywhere). The whole
 * list when every edge qualifies. */
export function edgesInRegion({ edges, boxes }: EdgeBoxes, region: Rect, keep: ReadonlySet<string>): Edge[] {
  const left = region.x;
  const top = region.y;
  const right = region.x + region.width;
  const bottom = region.y + region.height;
  const out: Edge[] = [];
  for (let i = 0; i < edges.length; i++) {
    const edge = edges[i]!;
    const o = i * 4;
    if ((boxes[o]! <= right && boxes[o + 2]! >= left && boxes[o + 1]! <= bottom && boxes[o + 3]! >= top) || keep.has(edge.source) || keep.has(edge.target)) {
      out.push(edge);
    }
  }
  return out.length === edges.length ? edges : out;
}

/** The region kept around a view: the view and as much again on every
 * side, so that a pan within it hands the flow nothing new. */
export function regionAround(view: Rect): Rect {
  return { x: view.x - view.width, y: view.y - view.height, width: view.width * 3, height: view.height * 3 };
}

/** Whether `view` lies inside `region`. */
export function contains(region: Rect, view: Rect): boolean {
  return view.x >= region.x && view.y >= region.y && view.x + view.width <= region.x + region.width && view.y + view.height <= region.y + region.height;
}

/** The part of the plane a pane of `width` × `height` shows under a
 * transform of the flow ([x, y, zoom]). */
export function viewOf([x, y, zoom]: readonly [number, number, number], width: number, height: number): Rect {
  return { x: -x / zoom, y: -y / zoom, width: width / zoom, height: height / zoom };
}
