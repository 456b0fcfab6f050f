// A point on the screen in client coordinates: where a popover opens or a new
// excerpt appeared. Shared by the cards, the readers and the workspace.

export interface ScreenPoint {
  x: number;
  y: number;
}
