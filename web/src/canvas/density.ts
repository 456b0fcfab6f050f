// Card densities of the mind map and the frame constants: the node size the
// layout assumes and the gaps between nodes, in canvas units (1 unit = 1 CSS
// pixel at zoom 1). The card node renders at exactly these sizes.
import type { CanvasDensity } from "../ipc/records";

export interface DensityPreset {
  label: string;
  nodeWidth: number;
  nodeHeight: number;
  gapX: number;
  gapY: number;
}

export const DENSITIES: Record<CanvasDensity, DensityPreset> = {
  compact: { label: "Compact", nodeWidth: 200, nodeHeight: 60, gapX: 44, gapY: 8 },
  standard: { label: "Standard", nodeWidth: 248, nodeHeight: 128, gapX: 56, gapY: 14 },
  study: { label: "Study", nodeWidth: 288, nodeHeight: 176, gapX: 64, gapY: 18 },
};

export const DENSITY_ORDER: readonly CanvasDensity[] = ["compact", "standard", "study"];
export const DEFAULT_DENSITY: CanvasDensity = "standard";

export function isDensity(value: unknown): value is CanvasDensity {
  return value === "compact" || value === "standard" || value === "study";
}

/** Space between a frame's edge and its cards. */
export const FRAME_MARGIN = 18;
/** Height of the title strip at the top of a frame. */
export const FRAME_HEADER = 30;
export const FRAME_MIN_WIDTH = 36;
export const FRAME_MIN_HEIGHT = 48;
