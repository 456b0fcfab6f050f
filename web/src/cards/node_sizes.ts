// The card node's size and inner margin at each canvas density (CSS pixels at
// zoom 1). The canvas layout assumes exactly these sizes.
import type { CanvasDensity } from "../ipc/records";

export interface CardNodeSize {
  width: number;
  height: number;
  /** Inner margin of the node's content. */
  padding: number;
}

export const CARD_NODE_SIZES: { readonly [D in CanvasDensity]: CardNodeSize } = {
  compact: { width: 200, height: 60, padding: 8 },
  standard: { width: 248, height: 128, padding: 12 },
  study: { width: 288, height: 176, padding: 14 },
};
