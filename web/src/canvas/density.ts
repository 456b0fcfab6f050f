// Card densities of the mind map and the frame constants: the node size the
// layout assumes and the gaps between nodes, in canvas units (1 unit = 1 CSS
// pixel at zoom 1). The card node renders at exactly these sizes.
import { CARD_NODE_SIZES } from "../cards/node_sizes";
import type { CanvasDensity } from "../ipc/records";

export interface DensityPreset {
  label: string;
  nodeWidth: number;
  nodeHeight: number;
  gapX: number;
  gapY: number;
}

function preset(label: string, density: CanvasDensity, gapX: number, gapY: number): DensityPreset {
  const { width, height } = CARD_NODE_SIZES[density];
  return { label, nodeWidth: width, nodeHeight: height, gapX, gapY };
}

export const DENSITIES: Record<CanvasDensity, DensityPreset> = {
  compact: preset("Compact", "compact", 44, 8),
  standard: preset("Standard", "standard", 56, 14),
  study: preset("Study", "study", 64, 18),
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
