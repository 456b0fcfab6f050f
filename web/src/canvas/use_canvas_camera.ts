// The canvas camera: the first view of a notebook (its stored viewport when
// that shows enough of the map, else a fit), the stored viewport after every
// pan or zoom, centring on a card selected from outside the canvas, the zoom
// buttons, fits and opening a saved view. Transitions take no time when the
// user prefers reduced motion.
import { getNodesBounds, useReactFlow, type Viewport } from "@xyflow/react";
import { useCallback, useEffect, useRef, type RefObject } from "react";
import type { CanvasDensity } from "../ipc/records";
import type { CanvasModel, CanvasNode } from "./canvas_model";
import { DENSITIES } from "./density";
import { flightPath } from "./flight_path";
import { boundsOf, canvasStore, fitShowsAll, fitViewport, viewportShowsContent, type Rect } from "./viewport";

function motion(ms: number): number {
  return typeof window !== "undefined" && window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ? 0 : ms;
}

export interface CameraInput {
  notebookId: string;
  nodes: CanvasNode[];
  model: CanvasModel;
  density: CanvasDensity;
  containerRef: RefObject<HTMLDivElement | null>;
  selectedId: string | null;
  selectedHere: RefObject<string | null>;
  /** The focused branch, when one is. */
  focusedId: string | null;
  /** False while the canvas is hidden behind another tab (no pane to fit). */
  shown: boolean;
}

export function useCanvasCamera(input: CameraInput) {
  const flow = useReactFlow();
  const started = useRef<string | null>(null);
  const fitWanted = useRef(false);
  const { notebookId, nodes, containerRef } = input;
  const latestNodes = useRef(nodes);
  latestNodes.current = nodes;

  /** Moves the camera to `view` over `ms`, straight when the smooth path
   * would back off further than the map can zoom out. */
  const flyTo = useCallback(
    (view: Viewport, ms: number) => {
      const pane = containerRef.current;
      const size = { width: pane?.clientWidth ?? 0, height: pane?.clientHeight ?? 0 };
      return flow.setViewport(view, { duration: motion(ms), interpolate: flightPath(flow.getViewport(), view, size) });
    },
    [flow, containerRef],
  );

  // A fit over the sizes the nodes are given, not the sizes the flow has
  // measured in the page: the flow's own fit skips nodes it has not measured
  // yet (WebKitGTK measures a frame later than Chromium, and nodes outside
  // the view are never drawn), which left a new map unfitted.
  const paneSize = useCallback(() => {
    const pane = containerRef.current;
    return pane ? { width: pane.clientWidth, height: pane.clientHeight } : null;
  }, [containerRef]);
  const fitBox = useCallback(
    (bounds: Rect, minZoom: number) => {
      const size = paneSize();
      if (size) void flyTo(fitViewport(bounds, size, minZoom, 1), 220);
    },
    [flyTo, paneSize],
  );
  const contentBounds = () => {
    const drawn = latestNodes.current.filter((node) => node.parentId === undefined);
    return drawn.length === 0 ? null : getNodesBounds(drawn);
  };
  const fitAll = useCallback(
    (minZoom: number) => {
      const bounds = contentBounds();
      if (bounds) fitBox(bounds, minZoom);
    },
    [fitBox],
  );

  // The first view of this notebook, once there are nodes and a pane.
  useEffect(() => {
    const pane = containerRef.current;
    if (!input.shown || started.current === notebookId || nodes.length === 0 || !pane || pane.clientWidth === 0 || pane.clientHeight === 0) return;
    started.current = notebookId;
    const stored = canvasStore.viewport(notebookId);
    const bounds = getNodesBounds(nodes);
    if (stored && viewportShowsContent(stored, bounds, { width: pane.clientWidth, height: pane.clientHeight })) {
      void flyTo(stored, 180);
    } else {
      requestAnimationFrame(() => fitAll(0.65));
    }
  }, [notebookId, nodes, containerRef, flyTo, fitAll, input.shown]);

  // A fit asked for by a change of focus or a tidy runs once the nodes are in.
  useEffect(() => {
    if (!fitWanted.current) return;
    fitWanted.current = false;
    requestAnimationFrame(() => fitAll(0.55));
  }, [nodes, fitAll]);

  // A fit over what a command made, once all of it is drawn: the whole map
  // when the fit shows all of it, else the cards it made. (Fitting a large
  // map holds the zoom at its least and shows the middle, where nothing
  // new stands.) Read from the latest drawing, not the one of the render
  // that asked: the command's own refresh may be drawn before it asks.
  const madeWanted = useRef<readonly string[] | null>(null);
  const latest = useRef(input);
  latest.current = input;
  const fitMade = useCallback(() => {
    const ids = madeWanted.current;
    if (ids === null) return;
    const { model, density, focusedId } = latest.current;
    // Inside a focused branch the new groups, at the root, are not drawn.
    const boxes: Rect[] = [];
    if (focusedId === null) {
      const preset = DENSITIES[density];
      for (const id of ids) {
        const at = model.absolute.get(id);
        const node = model.nodes.find((n) => n.id === id);
        if (!at || !node) return;
        boxes.push({ x: at.x, y: at.y, width: node.width ?? preset.nodeWidth, height: node.height ?? preset.nodeHeight });
      }
    }
    madeWanted.current = null;
    requestAnimationFrame(() => {
      const all = contentBounds();
      const size = paneSize();
      const made = boundsOf(boxes);
      if (!all || !size) return;
      fitBox(made === null || fitShowsAll(all, size, 0.55, 1) ? all : made, 0.55);
    });
  }, [fitBox, paneSize]);
  useEffect(fitMade, [input.model, fitMade]);

  const centreOn = useCallback(
    (id: string) => {
      const at = input.model.absolute.get(id);
      if (!at) return;
      const pane = containerRef.current;
      if (!pane) return;
      const preset = DENSITIES[input.density];
      const zoom = Math.max(flow.getZoom(), 0.75);
      const centre = { x: at.x + preset.nodeWidth / 2, y: at.y + preset.nodeHeight / 2 };
      void flyTo({ x: pane.clientWidth / 2 - centre.x * zoom, y: pane.clientHeight / 2 - centre.y * zoom, zoom }, 250);
    },
    [flow, flyTo, containerRef, input.model, input.density],
  );

  // A card selected from elsewhere (the outline, the Inbox, the reader)
  // comes into view; one selected on the canvas itself does not move it.
  useEffect(() => {
    const id = input.selectedId;
    if (id === null || input.selectedHere.current === id) return;
    centreOn(id);
  }, [input.selectedId]);

  return {
    onMoveEnd: (viewport: Viewport) => canvasStore.saveViewport(notebookId, viewport),
    requestFit: () => {
      fitWanted.current = true;
      requestAnimationFrame(() => {
        if (fitWanted.current) {
          fitWanted.current = false;
          fitAll(0.55);
        }
      });
    },
    fit: () => fitAll(0.55),
    /** Fits what a command made (`ids`, the nodes it drew) once it is all
     * drawn, or the whole map when that fit shows all of it. */
    fitMade: (ids: readonly string[]) => {
      madeWanted.current = ids;
      fitMade();
    },
    zoomIn: () => void flow.zoomIn({ duration: motion(140) }),
    zoomOut: () => void flow.zoomOut({ duration: motion(140) }),
    centreOn,
    applyView: (viewport: Viewport) => {
      canvasStore.saveViewport(notebookId, viewport);
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          void flyTo(viewport, 180);
        }),
      );
    },
  };
}
