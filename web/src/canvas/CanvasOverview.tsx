// The canvas's overview in the corner: every card and group frame drawn
// small, the view's rectangle over them, dragged to pan and scrolled to zoom
// (React Flow's minimap interaction). The shapes are drawn as a few paths,
// one per run of up to CHUNK shapes of one colour, rather than one element
// per card as React Flow's own minimap does: at 10,000 cards its node
// components and rects cost more than the rest of the map's first paint.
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
import { getBoundsOfRects, getInternalNodesBounds, getNodeDimensions, XYMinimap, type Rect, type XYMinimapInstance } from "@xyflow/system";
import { memo, useEffect, useLayoutEffect, useRef, type CSSProperties } from "react";

const CHUNK = 250;
const RADIUS = 5;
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
  useNodesStore((s) => s.nodes);

  const [tx, ty, zoom] = viewport.transform;
  const viewBB: Rect = { x: -tx / zoom, y: -ty / zoom, width: viewport.width / zoom, height: viewport.height / zoom };
  let anyVisible = false;
  for (const node of nodeLookup.values()) {
    if (!node.hidden) {
      anyVisible = true;
      break;
    }
  }
  const boundingRect = anyVisible ? getBoundsOfRects(getInternalNodesBounds(nodeLookup, { filter: visible }), viewBB) : viewBB;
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

interface Chunk {
  fill: string;
  members: InternalNode[];
  d: string;
}

const SHAPE_RENDERING = typeof window !== "undefined" && "chrome" in window ? "crispEdges" : "geometricPrecision";

/** The shapes, redrawn when the nodes change (not when the view moves);
 * a run whose nodes are all the same objects as last time keeps its path,
 * so a drag redraws only the run of the dragged card. Group frames are drawn
 * first, under the cards. */
const OverviewShapes = memo(function OverviewShapes({ nodeColor }: { nodeColor: (node: Node) => string }) {
  const nodes = useNodesStore((s) => s.nodes);
  const nodeLookup = useNodesStore((s) => s.nodeLookup);
  const previous = useRef(new Map<string, Chunk>());

  const runs = new Map<string, InternalNode[][]>();
  const frames: string[] = [];
  const cards: string[] = [];
  for (const node of nodes) {
    const internal = nodeLookup.get(node.id);
    if (!internal || internal.hidden) continue;
    const { width, height } = getNodeDimensions(internal);
    if (width === 0 || height === 0) continue;
    const fill = nodeColor(internal.internals.userNode);
    let list = runs.get(fill);
    if (!list) {
      list = [];
      runs.set(fill, list);
      (node.type === "frame" ? frames : cards).push(fill);
    }
    const last = list[list.length - 1];
    if (last && last.length < CHUNK) last.push(internal);
    else list.push([internal]);
  }

  const next = new Map<string, Chunk>();
  const drawn: Chunk[] = [];
  for (const fill of [...frames, ...cards]) {
    runs.get(fill)!.forEach((members, index) => {
      const key = fill + "\n" + index;
      const old = previous.current.get(key);
      const chunk = old && sameMembers(old.members, members) ? old : { fill, members, d: pathOf(members) };
      next.set(key, chunk);
      drawn.push(chunk);
    });
  }
  previous.current = next;

  return (
    <>
      {drawn.map((chunk, index) => (
        <path key={chunk.fill + "\n" + index} className="react-flow__minimap-node" d={chunk.d} style={{ fill: chunk.fill }} shapeRendering={SHAPE_RENDERING} />
      ))}
    </>
  );
});

function sameMembers(a: InternalNode[], b: InternalNode[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Rounded rectangles, each as its own closed outline turning the same way,
 * so overlapping ones fill as their union. */
function pathOf(members: InternalNode[]): string {
  let d = "";
  for (const node of members) {
    const { width: w, height: h } = getNodeDimensions(node);
    const { x, y } = node.internals.positionAbsolute;
    const r = Math.min(RADIUS, w / 2, h / 2);
    d += `M${x + r},${y}h${w - 2 * r}a${r},${r} 0 0 1 ${r},${r}v${h - 2 * r}a${r},${r} 0 0 1 ${-r},${r}h${2 * r - w}a${r},${r} 0 0 1 ${-r},${-r}v${2 * r - h}a${r},${r} 0 0 1 ${r},${-r}z`;
  }
  return d;
}
