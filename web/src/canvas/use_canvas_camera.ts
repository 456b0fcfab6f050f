// The canvas camera: the first view of a notebook (its stored viewport when
// that shows enough of the map, else a fit), the stored viewport after every
// pan or zoom, centring on a card selected from outside the canvas, the zoom
// buttons, fits and opening a saved view. Transitions take no time when the
// user prefers reduced motion.
import { getNodesBounds, useNodesInitialized, useReactFlow, type Viewport } from "@xyflow/react";
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { CanvasDensity } from "../ipc/records";
import type { CanvasModel, CanvasNode } from "./canvas_model";
import { DENSITIES } from "./density";
import { canvasStore, viewportShowsContent } from "./viewport";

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
}

export function useCanvasCamera(input: CameraInput) {
  const flow = useReactFlow();
  const [zoom, setZoom] = useState(1);
  const started = useRef<string | null>(null);
  const fitWanted = useRef(false);
  const { notebookId, nodes, containerRef } = input;
  // A fit measures the nodes the flow has drawn and silently does nothing
  // while none has its size yet; WebKitGTK measures them a frame later than
  // Chromium does, so every fit waits for the sizes.
  const measured = useNodesInitialized();
  const measuredNow = useRef(measured);
  measuredNow.current = measured;

  const fitAll = useCallback(
    (minZoom: number) => {
      void flow.fitView({ padding: 0.25, minZoom, maxZoom: 1, duration: motion(220) });
    },
    [flow],
  );

  // The first view of this notebook, once there are nodes and a pane.
  useEffect(() => {
    const pane = containerRef.current;
    if (started.current === notebookId || nodes.length === 0 || !measured || !pane || pane.clientWidth === 0 || pane.clientHeight === 0) return;
    started.current = notebookId;
    const stored = canvasStore.viewport(notebookId);
    const bounds = getNodesBounds(nodes);
    if (stored && viewportShowsContent(stored, bounds, { width: pane.clientWidth, height: pane.clientHeight })) {
      void flow.setViewport(stored, { duration: motion(180) });
      setZoom(stored.zoom);
    } else {
      requestAnimationFrame(() => fitAll(0.65));
    }
  }, [notebookId, nodes, measured, containerRef, flow, fitAll]);

  // A fit asked for by a change of focus or a tidy runs once the nodes are in.
  useEffect(() => {
    if (!fitWanted.current || !measured) return;
    fitWanted.current = false;
    requestAnimationFrame(() => fitAll(0.55));
  }, [nodes, measured, fitAll]);

  const centreOn = useCallback(
    (id: string) => {
      const at = input.model.absolute.get(id);
      if (!at) return;
      const preset = DENSITIES[input.density];
      void flow.setCenter(at.x + preset.nodeWidth / 2, at.y + preset.nodeHeight / 2, {
        zoom: Math.max(flow.getZoom(), 0.75),
        duration: motion(250),
      });
    },
    [flow, input.model, input.density],
  );

  // A card selected from elsewhere (the outline, the Inbox, the reader)
  // comes into view; one selected on the canvas itself does not move it.
  useEffect(() => {
    const id = input.selectedId;
    if (id === null || input.selectedHere.current === id) return;
    centreOn(id);
  }, [input.selectedId]);

  return {
    zoom,
    onMove: (viewport: Viewport) => setZoom(viewport.zoom),
    onMoveEnd: (viewport: Viewport) => canvasStore.saveViewport(notebookId, viewport),
    requestFit: () => {
      fitWanted.current = true;
      requestAnimationFrame(() => {
        if (fitWanted.current && measuredNow.current) {
          fitWanted.current = false;
          fitAll(0.55);
        }
      });
    },
    fit: () => fitAll(0.55),
    zoomIn: () => void flow.zoomIn({ duration: motion(140) }),
    zoomOut: () => void flow.zoomOut({ duration: motion(140) }),
    centreOn,
    applyView: (viewport: Viewport) => {
      canvasStore.saveViewport(notebookId, viewport);
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          void flow.setViewport(viewport, { duration: motion(180) });
          setZoom(viewport.zoom);
        }),
      );
    },
  };
}
