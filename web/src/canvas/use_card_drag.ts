// Dragging cards on the canvas: what is being dragged and what must never
// be its drop target, the card under the pointer on every move (marked in the
// page and named in the hint), the pan limit that keeps the auto-pan near the
// view while a drag runs, and the drop handed to the canvas operations.
import { useReactFlow, type Edge, type OnNodeDrag } from "@xyflow/react";
import { useCallback, useRef, useState, type RefObject } from "react";
import { cardTitle } from "../cards";
import { descendantsOf } from "../cards/card_tree";
import type { CanvasDensity, Card } from "../ipc/records";
import { ancestorsOf, type CanvasModel, type CanvasNode } from "./canvas_model";
import { DENSITIES } from "./density";
import { dragHint, dragPanLimit, dropOutcome, findDropTarget, type DragSubject, type DropTargetInfo, type TargetBox } from "./drag_rules";
import type { Point } from "./layout";
import type { CanvasOperations, DraggedNode } from "./use_canvas_operations";

export interface CardDragInput {
  model: CanvasModel;
  density: CanvasDensity;
  byId: Map<string, Card>;
  kids: ReadonlyMap<string, Card[]>;
  selectedId: string | null;
  containerRef: RefObject<HTMLDivElement | null>;
  ops: CanvasOperations;
  /** Selects a card as the canvas itself did (no camera move). */
  selectOnCanvas: (id: string | null) => void;
}

interface DragState {
  subject: DragSubject;
  excluded: Set<string>;
  target: DropTargetInfo | null;
}

export type PanLimit = [[number, number], [number, number]];

export function useCardDrag(input: CardDragInput) {
  const { model, density, byId, kids, selectedId, containerRef, ops, selectOnCanvas } = input;
  const flow = useReactFlow<CanvasNode, Edge>();
  const [hint, setHint] = useState<string | null>(null);
  const [panLimit, setPanLimit] = useState<PanLimit | undefined>(undefined);
  const dragRef = useRef<DragState | null>(null);
  const dropClassRef = useRef<string | null>(null);
  const modelRef = useRef(model);
  modelRef.current = model;

  // The drop targets of the drawn nodes, built once per model rather than on
  // every pointer move of a drag.
  const boxCache = useRef<{ model: CanvasModel; density: CanvasDensity; list: TargetBox[] } | null>(null);
  const boxes = useCallback((): TargetBox[] => {
    const preset = DENSITIES[density];
    const cached = boxCache.current;
    if (cached && cached.model === modelRef.current && cached.density === density) return cached.list;
    const list = modelRef.current.nodes.map((node) => {
      const at = modelRef.current.absolute.get(node.id) ?? node.position;
      return {
        id: node.id,
        x: at.x,
        y: at.y,
        width: node.type === "frame" ? (node.width ?? 0) : preset.nodeWidth,
        height: node.type === "frame" ? (node.height ?? 0) : preset.nodeHeight,
        inFrame: node.parentId !== undefined,
      };
    });
    boxCache.current = { model: modelRef.current, density, list };
    return list;
  }, [density]);

  /** The dragged nodes and everything under them: never a drop target. */
  const draggedAndBelow = (ids: string[]) => {
    const out = new Set(ids);
    for (const id of ids) for (const card of descendantsOf(id, kids)) out.add(card.id);
    return out;
  };

  const targetInfo = (box: TargetBox | null): DropTargetInfo | null => {
    if (!box) return null;
    const card = byId.get(box.id);
    const node = modelRef.current.nodes.find((n) => n.id === box.id);
    const isFrame = node?.type === "frame";
    return {
      id: box.id,
      title: cardTitle(card),
      holdsGroup: isFrame || Boolean(card?.isGroup),
      frameId: isFrame ? box.id : (modelRef.current.frameOf.get(box.id) ?? null),
    };
  };

  const markTarget = (id: string | null) => {
    const root = containerRef.current;
    if (!root || dropClassRef.current === id) return;
    root.querySelectorAll(".canvas-drop-target").forEach((el) => el.classList.remove("canvas-drop-target"));
    if (id !== null) root.querySelector(`.react-flow__node[data-id="${CSS.escape(id)}"]`)?.classList.add("canvas-drop-target");
    dropClassRef.current = id;
  };

  const onNodeDragStart: OnNodeDrag<CanvasNode> = (_event, node, dragged) => {
    const card = byId.get(node.id);
    const frameId = model.frameOf.get(node.id) ?? null;
    const ancestors = new Set(ancestorsOf(node.id, byId).map((c) => c.id));
    dragRef.current = {
      subject: { count: dragged.length, isFrame: node.type === "frame", frameId, parentId: card?.parentCardId ?? null, ancestorIds: ancestors },
      excluded: draggedAndBelow(dragged.map((n) => n.id)),
      target: null,
    };
    const element = containerRef.current;
    if (element) setPanLimit(dragPanLimit(flow.getViewport(), { width: element.clientWidth, height: element.clientHeight }));
  };

  const onNodeDrag: OnNodeDrag<CanvasNode> = (event) => {
    const drag = dragRef.current;
    if (!drag) return;
    const source = "touches" in event ? event.touches[0] : event;
    if (!source) return;
    const pointer = flow.screenToFlowPosition({ x: source.clientX, y: source.clientY });
    const box = drag.subject.count === 1 && !drag.subject.isFrame ? findDropTarget(pointer, boxes(), drag.excluded, drag.subject.frameId !== null) : null;
    drag.target = targetInfo(box);
    markTarget(box?.id ?? null);
    setHint(dragHint(drag.subject, dropOutcome(drag.subject, drag.target)));
  };

  const onNodeDragStop: OnNodeDrag<CanvasNode> = (_event, node, dragged) => {
    const drag = dragRef.current;
    dragRef.current = null;
    setPanLimit(undefined);
    setHint(null);
    markTarget(null);
    if (!drag) return;
    const selectedSet = new Set(dragged.map((n) => n.id));
    const moving = dragged.length > 1 ? dragged.filter((n) => !(n.parentId && selectedSet.has(n.parentId))) : [node];
    const list: DraggedNode[] = moving.map((n) => {
      const internal = flow.getInternalNode(n.id);
      const absolute = internal?.internals.positionAbsolute ?? n.position;
      return { id: n.id, position: round(n.position), absolute: round(absolute) };
    });
    const wasSelected = node.id === selectedId;
    void ops.drop(list, { ...drag.subject, count: list.length }, drag.target, () => {
      if (list.length === 1 && !wasSelected) selectOnCanvas(list[0]!.id);
    });
  };

  return {
    /** The drag's hint for the status line; null when no drag runs. */
    hint,
    /** The flow's translate extent while a drag runs. */
    panLimit,
    onNodeDragStart,
    onNodeDrag,
    onNodeDragStop,
  };
}

function round(point: Point): Point {
  return { x: Math.round(point.x), y: Math.round(point.y) };
}
