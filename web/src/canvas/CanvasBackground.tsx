// The dotted ground of the map, fading with the zoom. It reads the zoom from
// the flow itself, so a camera move redraws the dots alone and not the
// canvas around them.
import { Background, BackgroundVariant, useViewportStore } from "@xyflow/react";

export function CanvasBackground() {
  const zoom = useViewportStore((state) => state.transform[2]);
  return (
    <Background
      variant={BackgroundVariant.Dots}
      gap={28}
      size={1}
      color="var(--muted-foreground)"
      style={{ opacity: zoom < 0.35 ? 0 : Math.min(0.36, 0.14 + 0.16 * zoom) }}
    />
  );
}
