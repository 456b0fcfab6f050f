// Turning pages with the wheel in paginated flow: small deltas add up, a
// change of direction starts again, and a turn is followed by a short quiet
// time so one flick does not turn several pages.

export const WHEEL_TURN_DELTA = 24;
export const WHEEL_QUIET_MS = 320;

export class WheelPager {
  private sum = 0;
  private lastTurn = -Infinity;

  /** Feeds one wheel event; answers 1 (next), -1 (previous) or 0. */
  feed(deltaX: number, deltaY: number, now: number): -1 | 0 | 1 {
    const delta = deltaY !== 0 ? deltaY : deltaX;
    if (now - this.lastTurn < WHEEL_QUIET_MS) {
      this.sum = 0;
      return 0;
    }
    if (delta === 0) return 0;
    if (Math.sign(delta) !== Math.sign(this.sum)) this.sum = 0;
    this.sum += delta;
    if (Math.abs(this.sum) < WHEEL_TURN_DELTA) return 0;
    const turn = this.sum > 0 ? 1 : -1;
    this.sum = 0;
    this.lastTurn = now;
    return turn;
  }
}
