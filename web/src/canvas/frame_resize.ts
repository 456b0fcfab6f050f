// The box a frame's resize may store. React Flow's resizer reports what its
// own arithmetic gives, and that can be smaller than the frame is ever drawn,
// even negative: it clamps against the least size by moving the dragged edge
// back the way the pointer went, which goes the wrong way when the frame it
// started from was already below that size (a frame it had not measured yet
// starts from a size of 0). The page draws a frame at least at its least
// size, so that is also the least it stores.

export interface FrameBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface LeastSize {
  width: number;
  height: number;
}

/** One axis: a size that is finite and at least `least` is kept with its
 * position; any other becomes `least`, against the edge the handle did not
 * move (a left or top handle moves the near edge, so the far one stays). */
function settleAxis(at: number, size: number, reportedAt: number, reportedSize: number, least: number): [number, number] {
  const position = Number.isFinite(reportedAt) ? reportedAt : at;
  if (Number.isFinite(reportedSize) && reportedSize >= least) return [position, reportedSize];
  return [position !== at ? at + size - least : at, least];
}

/** The frame's box after a resize: `frame` is where the frame was drawn when
 * the resize began, `reported` what the resizer reported at its end. */
export function settledFrameBox(frame: FrameBox, reported: FrameBox, least: LeastSize): FrameBox {
  const [x, width] = settleAxis(frame.x, frame.width, reported.x, reported.width, least.width);
  const [y, height] = settleAxis(frame.y, frame.height, reported.y, reported.height, least.height);
  return { x, y, width, height };
}
