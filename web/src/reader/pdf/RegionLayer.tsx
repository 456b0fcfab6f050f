// The crosshair layer of the area and lasso capture modes: a press on a page
// starts a rectangle or a lasso on that page, the release finishes it.
import { useEffect, useRef, useState } from "react";
import type { Point } from "../geometry";
import { boundsOf } from "../geometry";
import { LASSO_STEP_PX, lassoRegion, rectRegion, type CaptureMode, type Region } from "./region";

export interface RegionLayerProps {
  mode: CaptureMode;
  /** The page under a client point and its layer, or null. */
  pageAt: (point: Point) => { page: number; element: HTMLElement; layer: HTMLElement | null } | null;
  regionText: (layer: HTMLElement | null, box: DOMRect, region: Pick<Region, "rect" | "polygon">) => string;
  onRegion: (region: Region, point: Point) => void;
  onCancelMode: () => void;
}

interface Drag {
  page: number;
  element: HTMLElement;
  layer: HTMLElement | null;
  points: Point[];
}

export function RegionLayer({ mode, pageAt, regionText, onRegion, onCancelMode }: RegionLayerProps) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  dragRef.current = drag;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      if (dragRef.current) setDrag(null);
      else onCancelMode();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onCancelMode]);

  const finish = (d: Drag) => {
    const box = d.element.getBoundingClientRect();
    if (mode === "rect") {
      const rect = rectRegion(d.points[0]!, d.points.at(-1)!, box);
      if (!rect) {
        onCancelMode();
        return;
      }
      const text = regionText(d.layer, box, { rect, polygon: null });
      onRegion({ page: d.page, rect, polygon: null, text }, { x: box.left + (rect.x + rect.w / 2) * box.width, y: box.top + (rect.y + rect.h) * box.height });
      return;
    }
    const polygon = lassoRegion(d.points, box);
    if (!polygon) return;
    const rect = boundsOf(polygon);
    const text = regionText(d.layer, box, { rect, polygon });
    onRegion({ page: d.page, rect, polygon, text }, { x: box.left + (rect.x + rect.w / 2) * box.width, y: box.top + (rect.y + rect.h) * box.height });
  };

  const outline = drag && drag.points.length > 1 ? drag.points : null;
  return (
    <div
      data-testid="capture-layer"
      className="absolute inset-0 z-20 cursor-crosshair"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        const point = { x: event.clientX, y: event.clientY };
        const hit = pageAt(point);
        if (!hit) return;
        event.preventDefault();
        event.currentTarget.setPointerCapture(event.pointerId);
        setDrag({ page: hit.page, element: hit.element, layer: hit.layer, points: [point] });
      }}
      onPointerMove={(event) => {
        const d = dragRef.current;
        if (!d) return;
        const point = { x: event.clientX, y: event.clientY };
        if (mode === "rect") setDrag({ ...d, points: [d.points[0]!, point] });
        else {
          const last = d.points.at(-1)!;
          if (Math.abs(point.x - last.x) >= LASSO_STEP_PX || Math.abs(point.y - last.y) >= LASSO_STEP_PX) setDrag({ ...d, points: [...d.points, point] });
        }
      }}
      onPointerUp={(event) => {
        const d = dragRef.current;
        if (!d) return;
        const point = { x: event.clientX, y: event.clientY };
        const points = mode === "rect" ? [d.points[0]!, point] : d.points;
        setDrag(null);
        finish({ ...d, points });
      }}
    >
      {outline && (
        <svg className="pointer-events-none fixed inset-0 size-full overflow-visible">
          {mode === "rect" ? (
            <rect
              x={Math.min(outline[0]!.x, outline.at(-1)!.x)}
              y={Math.min(outline[0]!.y, outline.at(-1)!.y)}
              width={Math.abs(outline.at(-1)!.x - outline[0]!.x)}
              height={Math.abs(outline.at(-1)!.y - outline[0]!.y)}
              fill="color-mix(in srgb, var(--primary) 12%, transparent)"
              stroke="var(--primary)"
              strokeDasharray="5 3"
            />
          ) : (
            <polyline
              points={outline.map((p) => `${p.x},${p.y}`).join(" ")}
              fill="color-mix(in srgb, var(--primary) 12%, transparent)"
              stroke="var(--primary)"
              strokeDasharray="5 3"
            />
          )}
        </svg>
      )}
    </div>
  );
}
