// The crosshair layer of the area and lasso capture modes: a press on a page
// starts a rectangle or a lasso on that page, the release finishes it. A
// finished rectangle stays drawn with eight handles that resize it.
import { useEffect, useRef, useState } from "react";
import type { Point, Rect } from "../geometry";
import { boundsOf } from "../geometry";
import { LASSO_STEP_PX, lassoRegion, rectRegion, resizeRect, RESIZE_DIRECTIONS, type CaptureMode, type Region, type ResizeDirection } from "./region";

export interface RegionLayerProps {
  mode: CaptureMode;
  /** The page under a client point and its layer, or null. */
  pageAt: (point: Point) => { page: number; element: HTMLElement; layer: HTMLElement | null } | null;
  regionText: (layer: HTMLElement | null, box: DOMRect, region: Pick<Region, "rect" | "polygon">) => string;
  onRegion: (region: Region, point: Point) => void;
  onCancelMode: () => void;
  /** The region waiting for its popover's answer, drawn with its handles. */
  current: Region | null;
  /** The page element of a page number and its text layer, or null. */
  pageElement: (page: number) => { element: HTMLElement; layer: HTMLElement | null } | null;
}

interface Resize {
  /** The region as it was when the handle was pressed. */
  region: Region;
  direction: ResizeDirection;
  from: Point;
  to: Point;
}

/** Where the handle of `direction` sits on a rectangle, in per cent of it. */
function handleSpot(direction: ResizeDirection): { left: string; top: string } {
  const left = direction.includes("w") ? "0%" : direction.includes("e") ? "100%" : "50%";
  const top = direction.includes("n") ? "0%" : direction.includes("s") ? "100%" : "50%";
  return { left, top };
}

const HANDLE_CURSORS: Record<ResizeDirection, string> = {
  nw: "nwse-resize",
  se: "nwse-resize",
  ne: "nesw-resize",
  sw: "nesw-resize",
  n: "ns-resize",
  s: "ns-resize",
  e: "ew-resize",
  w: "ew-resize",
};

interface Drag {
  page: number;
  element: HTMLElement;
  layer: HTMLElement | null;
  points: Point[];
}

export function RegionLayer({ mode, pageAt, regionText, onRegion, onCancelMode, current, pageElement }: RegionLayerProps) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  dragRef.current = drag;
  // Pressing a handle dismisses the popover (a press outside it), so the
  // region being resized is held here until the release gives it back.
  const [resize, setResize] = useState<Resize | null>(null);
  const resizeRef = useRef<Resize | null>(null);
  resizeRef.current = resize;
  const self = useRef<HTMLDivElement>(null);
  const latest = useRef({ onRegion });
  latest.current = { onRegion };

  /** The region with its bounds replaced, its text and popover point anew. */
  const withRect = (region: Region, rect: Rect): { region: Region; point: Point } | null => {
    const page = pageElement(region.page);
    if (!page) return null;
    const box = page.element.getBoundingClientRect();
    const text = regionText(page.layer, box, { rect, polygon: null });
    return { region: { ...region, rect, text }, point: { x: box.left + (rect.x + rect.w / 2) * box.width, y: box.top + (rect.y + rect.h) * box.height } };
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      const resizing = resizeRef.current;
      if (resizing) {
        // The resize is dropped; the region it started from comes back.
        setResize(null);
        const back = withRect(resizing.region, resizing.region.rect);
        if (back) latest.current.onRegion(back.region, back.point);
      } else if (dragRef.current) setDrag(null);
      else onCancelMode();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  // A press on a handle is taken before anything else hears it: the
  // popover closes on any press outside itself, and the region it held
  // must already be here by then, or the handle would vanish under the
  // pointer.
  const currentRef = useRef(current);
  currentRef.current = current;
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      const handle = (event.target as Element | null)?.closest?.<HTMLElement>("[data-resize-handle]");
      const region = currentRef.current;
      if (!handle || !self.current?.contains(handle) || event.button !== 0 || !region || region.polygon) return;
      event.preventDefault();
      handle.setPointerCapture(event.pointerId);
      const at = { x: event.clientX, y: event.clientY };
      setResize({ region, direction: handle.dataset.resizeHandle as ResizeDirection, from: at, to: at });
    };
    window.addEventListener("pointerdown", onDown, true);
    return () => window.removeEventListener("pointerdown", onDown, true);
  }, []);

  const resizedRect = (r: Resize): Rect | null => {
    const page = pageElement(r.region.page);
    if (!page) return null;
    const box = page.element.getBoundingClientRect();
    return resizeRect(r.region.rect, r.direction, r.to.x - r.from.x, r.to.y - r.from.y, box);
  };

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

  // The finished rectangle, placed against its page inside this layer (both
  // scroll together), while it waits for an answer or is being resized.
  const shown = resize ? { page: resize.region.page, rect: resizedRect(resize) ?? resize.region.rect } : current && !current.polygon ? current : null;
  let frame: { left: number; top: number; width: number; height: number } | null = null;
  const shownPage = shown ? pageElement(shown.page) : null;
  if (shown && shownPage && self.current) {
    const box = shownPage.element.getBoundingClientRect();
    const origin = self.current.getBoundingClientRect();
    frame = {
      left: box.left - origin.left + shown.rect.x * box.width,
      top: box.top - origin.top + shown.rect.y * box.height,
      width: shown.rect.w * box.width,
      height: shown.rect.h * box.height,
    };
  }

  const outline = drag && drag.points.length > 1 ? drag.points : null;
  return (
    <div
      ref={self}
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
      {frame && (
        <div
          data-testid="capture-region"
          className="pointer-events-none absolute border border-dashed border-primary bg-primary/10"
          style={frame}
        >
          {RESIZE_DIRECTIONS.map((direction) => (
            <button
              key={direction}
              type="button"
              tabIndex={-1}
              aria-label={`Resize capture (${direction})`}
              className="pointer-events-auto absolute size-2.5 -translate-x-1/2 -translate-y-1/2 rounded-[2px] border border-primary bg-background"
              style={{ ...handleSpot(direction), cursor: HANDLE_CURSORS[direction] }}
              data-resize-handle={direction}
              onPointerDown={(event) => event.stopPropagation()}
              onPointerMove={(event) => {
                const r = resizeRef.current;
                if (r) setResize({ ...r, to: { x: event.clientX, y: event.clientY } });
              }}
              onPointerUp={(event) => {
                const r = resizeRef.current;
                if (!r) return;
                event.stopPropagation();
                setResize(null);
                // A resize that ends too small keeps the previous region.
                const rect = resizedRect({ ...r, to: { x: event.clientX, y: event.clientY } }) ?? r.region.rect;
                const next = withRect(r.region, rect);
                if (next) onRegion(next.region, next.point);
              }}
            />
          ))}
        </div>
      )}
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
