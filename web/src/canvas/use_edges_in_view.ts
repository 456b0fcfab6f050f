// The edges the canvas hands React Flow (see edges_in_view.ts): they follow
// the view only when it leaves the region last chosen around it, so a pan
// or a drag frame inside that region hands the flow no new edge list.
import { useReactFlowStoreApi, type Edge } from "@xyflow/react";
import { useEffect, useState } from "react";
import type { CanvasModel } from "./canvas_model";
import { contains, edgeBoxes, edgesInRegion, regionAround, viewOf } from "./edges_in_view";
import { useKeptMemo } from "./use_kept_memo";
import type { Rect } from "./viewport";

export function useEdgesInView(model: CanvasModel, card: { width: number; height: number }, keepIds: readonly string[]): Edge[] {
  const { viewportStore } = useReactFlowStoreApi();
  const [region, setRegion] = useState<Rect | null>(null);
  useEffect(() => {
    let current: Rect | null = null;
    const follow = () => {
      const { transform, width, height } = viewportStore.getState();
      // Before the pane has a size the flow draws nothing.
      if (width === 0 || height === 0) return;
      const view = viewOf(transform, width, height);
      if (current !== null && contains(current, view)) return;
      current = regionAround(view);
      setRegion(current);
    };
    follow();
    return viewportStore.subscribe(follow);
  }, [viewportStore]);
  const boxes = useKeptMemo(() => edgeBoxes(model, card), [model, card.width, card.height]);
  const keep = useKeptMemo(() => new Set(keepIds), [keepIds]);
  return useKeptMemo(() => (region === null ? NO_EDGES : edgesInRegion(boxes, region, keep)), [boxes, region, keep]);
}

const NO_EDGES: Edge[] = [];
