// The canvas's overview in the corner: every card and group frame drawn
// small, the view's rectangle over them, dragged to pan and scrolled to zoom
// (React Flow's minimap interaction). The shapes are drawn as a few paths
// (overview_shapes.ts, written after the map by use_overview_runs.ts) rather
// than one element per card as React Flow's own minimap does: at 10,000
// cards its node components and rects cost more than the rest of the map's
// first paint.
import {
  Panel,
  useNodesStore,
  useOptionsStore,
  useReactFlowStoreApi,
  useShallow,
  useViewportStore,
  type InternalNode,
  type Node,
  type ViewportStore,
} from "@xyflow/react";
import { getBoundsOfRects, getInternalNodesBounds, XYMinimap, type Rect, type XYMinimapInstance } from "@xyflow/system";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, type CSSProperties } from "react";
import { useOverviewRuns } from "./use_overview_runs";

const OFFSET_SCALE = 5;

export interface CanvasOverviewProps {
  width: number;
  height: number;
  ariaLabel: string;
  maskStrokeColor: string;
  /** The fill of a node's shape; the same function on every render. */
  nodeColor: (node: Node) => string;
}

const viewportSelector = ({ transform, width, height }: ViewportStore) => ({ transform, width, height });
const visible = (node: InternalNode) => !node.hidden;

export function CanvasOverview({ width: elementWidth, height: elementHeight, ariaLabel, maskStrokeColor, nodeColor }: CanvasOverviewProps) {
  const { optionsStore, viewportStore } = useReactFlowStoreApi();
  const svg = useRef<SVGSVGElement>(null);
  const rfId = useOptionsStore((s) => s.rfId);
  const panZoom = useOptionsStore((s) => s.panZoom);
  const translateExtent = useOptionsStore((s) => s.translateExtent);
  const viewport = useViewportStore(useShallow(viewportSelector));
  const nodeLookup = useNodesStore((s) => s.nodeLookup);
  const nodes = useNodesStore((s) => s.nodes);

  const [tx, ty, zoom] = viewport.transform;
  const viewBB: Rect = { x: -tx / zoom, y: -ty / zoom, width: viewport.width / zoom, height: viewport.height / zoom };
  // The nodes' bounds change only with the nodes, not with each frame of a
  // camera move (at 10,000 cards a walk over all of them per frame).
  const nodesBounds = useMemo(() => {
    for (const node of nodeLookup.values()) if (!node.hidden) return getInternalNodesBounds(nodeLookup, { filter: visible });
    return null;
  }, [nodes, nodeLookup]);
  const boundingRect = nodesBounds !== null ? getBoundsOfRects(nodesBounds, viewBB) : viewBB;
  const viewScale = Math.max(boundingRect.width / elementWidth, boundingRect.height / elementHeight);
  const viewWidth = viewScale * elementWidth;
  const viewHeight = viewScale * elementHeight;
  const offset = OFFSET_SCALE * viewScale;
  const x = boundingRect.x - (viewWidth - boundingRect.width) / 2 - offset;
  const y = boundingRect.y - (viewHeight - boundingRect.height) / 2 - offset;
  const width = viewWidth + offset * 2;
  const height = viewHeight + offset * 2;
  const labelledBy = "react-flow__minimap-desc-" + rfId;

  const viewScaleRef = useRef(viewScale);
  useLayoutEffect(() => {
    viewScaleRef.current = viewScale;
  }, [viewScale]);
  const minimap = useRef<XYMinimapInstance | undefined>(undefined);
  useEffect(() => {
    const current = optionsStore.getState().panZoom;
    if (!svg.current || !current) return;
    minimap.current = XYMinimap({
      domNode: svg.current,
      panZoom: current,
      getTransform: () => viewportStore.getState().transform,
      getViewScale: () => viewScaleRef.current,
    });
    return () => minimap.current?.destroy();
  }, [panZoom, optionsStore, viewportStore]);
  useEffect(() => {
    minimap.current?.update({ translateExtent, width: viewport.width, height: viewport.height, pannable: true, zoomable: true, zoomStep: 1 });
  }, [translateExtent, viewport.width, viewport.height]);

  return (
    <Panel
      position="bottom-right"
      className="react-flow__minimap"
      data-testid="rf__minimap"
      style={{ width: elementWidth, height: elementHeight, "--xy-minimap-mask-stroke-color-props": maskStrokeColor } as CSSProperties}
    >
      <svg
        width={elementWidth}
        height={elementHeight}
        viewBox={`${x} ${y} ${width} ${height}`}
        className="react-flow__minimap-svg"
        role="img"
        aria-labelledby={labelledBy}
        ref={svg}
      >
        <title id={labelledBy}>{ariaLabel}</title>
        <OverviewShapes nodeColor={nodeColor} />
        <path
          className="react-flow__minimap-mask"
          d={`M${x - offset},${y - offset}h${width + offset * 2}v${height + offset * 2}h${-width - offset * 2}z
        M${viewBB.x},${viewBB.y}h${viewBB.width}v${viewBB.height}h${-viewBB.width}z`}
          fillRule="evenodd"
          pointerEvents="none"
        />
      </svg>
    </Panel>
  );
}

const SHAPE_RENDERING = typeof window !== "undefined" && "chrome" in window ? "crispEdges" : "geometricPrecision";

/** The shapes, redrawn when the nodes change (not when the view moves). */
const OverviewShapes = memo(function OverviewShapes({ nodeColor }: { nodeColor: (node: Node) => string }) {
  const nodes = useNodesStore((s) => s.nodes);
  const nodeLookup = useNodesStore((s) => s.nodeLookup);
  const runs = useOverviewRuns(nodes, nodeLookup, nodeColor);
  return (
    <>
      {[...runs].map(([key, run]) => (
        <path key={key} className="react-flow__minimap-node" d={run.d} style={{ fill: run.fill }} shapeRendering={SHAPE_RENDERING} />
      ))}
    </>
  );
});
