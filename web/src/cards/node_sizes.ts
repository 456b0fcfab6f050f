// The card node's size and inner margin at each canvas density (CSS pixels at
// zoom 1). The canvas layout assumes exactly these sizes.
import { Position, type NodeHandle } from "@xyflow/react";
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

/** The card's coloured left border; its other borders are one pixel. */
export const MARKER_BORDER = 3;
const BORDER = 1;
/** The flow's connection dots: six pixels square, centred on the inner edge
 * of the left and right borders, half-way down. */
const HANDLE = 6;

function cardHandles({ width, height }: CardNodeSize): NodeHandle[] {
  const y = height / 2 - HANDLE / 2;
  return [
    { id: null, type: "target", position: Position.Left, x: MARKER_BORDER - HANDLE / 2, y, width: HANDLE, height: HANDLE },
    { id: null, type: "source", position: Position.Right, x: width - BORDER - HANDLE / 2, y, width: HANDLE, height: HANDLE },
  ];
}

/** Where the card node's handles sit, given to the flow with each node. The
 * flow draws every node whose handles it has not yet measured, in view or
 * not, so without them the first frame of a large map drew every card; with
 * them it draws only the cards in view, and their edges from the layout
 * alone. Measuring a drawn card gives the same values. */
export const CARD_NODE_HANDLES: { readonly [D in CanvasDensity]: readonly NodeHandle[] } = {
  compact: cardHandles(CARD_NODE_SIZES.compact),
  standard: cardHandles(CARD_NODE_SIZES.standard),
  study: cardHandles(CARD_NODE_SIZES.study),
};
