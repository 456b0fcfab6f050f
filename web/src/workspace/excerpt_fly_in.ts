// The excerpt fly-in: a dot in the marker colour that flies from a new
// excerpt to the top centre of the map pane, shrinking and fading. Nothing
// moves when the user prefers reduced motion or the map pane is hidden.
import { markerColor } from "../cards";
import type { ScreenPoint } from "../lib/screen_point";

export function flyExcerptDot(from: ScreenPoint, mapPane: HTMLElement | null, color: string): void {
  if (!mapPane || window.matchMedia?.("(prefers-reduced-motion: reduce)").matches) return;
  const box = mapPane.getBoundingClientRect();
  if (box.width === 0) return;
  const dot = document.createElement("div");
  Object.assign(dot.style, {
    position: "fixed",
    left: from.x - 8 + "px",
    top: from.y - 8 + "px",
    width: "16px",
    height: "16px",
    borderRadius: "9999px",
    background: markerColor(color),
    pointerEvents: "none",
    zIndex: "60",
  });
  document.body.append(dot);
  const dx = box.left + box.width / 2 - from.x;
  const dy = box.top + 56 - from.y;
  const flight = dot.animate(
    [
      { transform: "translate(0, 0) scale(1)", opacity: 1 },
      { transform: `translate(${dx}px, ${dy}px) scale(0.35)`, opacity: 0 },
    ],
    { duration: 260, easing: "cubic-bezier(0.2, 0, 0, 1)", fill: "forwards" },
  );
  flight.onfinish = () => dot.remove();
  flight.oncancel = () => dot.remove();
}
