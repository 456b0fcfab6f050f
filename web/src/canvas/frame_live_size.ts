// A frame's handles while its resizer changes its size. The flow places a
// node's handles where the node hands them (it takes those over the ones it
// measures in the page), and a frame is handed them for the size it was
// built at; left so, the links into and out of a frame would keep ending
// where its sides were until the resize is stored and the canvas rebuilt.
import type { NodeChangeset } from "@xyflow/react";
import { frameNodeHandles } from "../cards/node_sizes";
import type { CanvasNode } from "./canvas_model";

/** `changes` applied to `nodes`, each frame whose size they change handed
 * the handles of its new size. Nothing is stored: the resize's end does. */
export function applyCanvasNodeChanges(nodes: CanvasNode[], changes: NodeChangeset<CanvasNode>): CanvasNode[] {
  const next = changes.applyTo(nodes);
  const resized = new Set<string>();
  for (const change of changes.getByType("dimensions")) resized.add(change.id);
  if (resized.size === 0) return next;
  return next.map((node) => {
    if (node.type !== "frame" || !resized.has(node.id)) return node;
    const width = node.width ?? node.measured?.width;
    const height = node.height ?? node.measured?.height;
    if (width === undefined || height === undefined) return node;
    return { ...node, handles: frameNodeHandles(width, height) };
  });
}
