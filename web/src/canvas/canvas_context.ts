// What the canvas's node types call back into: one object handed down by
// context, so node data stays plain records and a rebuild does not make new
// callbacks for every node.
import { createContext, useContext } from "react";
import type { CommitIntent } from "../cards";
import type { ScreenPoint } from "../lib/screen_point";
import type { Card } from "../ipc/records";

export interface CanvasActions {
  commitEdit: (card: Card, title: string, intent: CommitIntent) => void;
  peek: (card: Card, point: ScreenPoint) => void;
  toggleCollapse: (card: Card) => void;
  resizeFrame: (card: Card, width: number, height: number, x: number, y: number) => void;
  fitFrame: (card: Card) => void;
}

export const CanvasActionsContext = createContext<CanvasActions | null>(null);

export function useCanvasActions(): CanvasActions {
  const actions = useContext(CanvasActionsContext);
  if (!actions) throw new Error("canvas node outside the canvas");
  return actions;
}
