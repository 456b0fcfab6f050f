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

/** A group frame's dashed outline. */
const FRAME_BORDER = 2;

function sideHandles(width: number, height: number, leftBorder: number, rightBorder: number): NodeHandle[] {
  const y = height / 2 - HANDLE / 2;
  return [
    { id: null, type: "target", position: Position.Left, x: leftBorder - HANDLE / 2, y, width: HANDLE, height: HANDLE },
    { id: null, type: "source", position: Position.Right, x: width - rightBorder - HANDLE / 2, y, width: HANDLE, height: HANDLE },
  ];
}

const cardHandles = ({ width, height }: CardNodeSize) => sideHandles(width, height, MARKER_BORDER, BORDER);

/** Where a group frame's handles sit at the given size, measured as the
 * card's are. A frame is handed to the flow with them and with its size, so
 * the flow never holds it unmeasured: its resizer starts from the size it
 * holds (none counted as 0, from which it can only shrink into negative
 * sizes), and the size and handles stay right when the frame grows. */
export function frameNodeHandles(width: number, height: number): NodeHandle[] {
  return sideHandles(width, height, FRAME_BORDER, FRAME_BORDER);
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
