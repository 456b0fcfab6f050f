// The mind-map canvas of one notebook: the layout drawn with React Flow,
// every gesture turned into card commands, the undo history, and the camera
// with its focus, density and saved views. Receives the notebook's cards
// (already narrowed by the workspace's tag filter), its links and the
// selection from the workspace.
import {
  Background,
  BackgroundVariant,
  MiniMap,
  ReactFlow,
  ReactFlowProvider,
  useReactFlow,
  type Edge,
  type Node,
  type NodeChangeset,
  type OnConnectEnd,
  type OnNodeDrag,
  type Viewport,
} from "@xyflow/react";
import { useQuery } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { CardEditPopover, cardTitle, InboxMenu, markerColor, PeekPopover, TagFilterMenu, useCardWrites } from "../cards";
import type { ScreenPoint } from "../lib/screen_point";
import { useChapterFiling } from "../filing/use_chapter_filing";
import { OutlinePanel } from "../outline/OutlinePanel";
import { queries, rejectionText } from "../ipc";
import type { CanvasDensity, CanvasView, Card, CardLink, CardTag, Document } from "../ipc/records";
import { childrenIndex, descendantsOf } from "../cards/card_tree";
import { ancestorsOf, buildCanvas, cardsInScope, type CanvasModel, type CanvasNode } from "./canvas_model";
import { CanvasActionsContext, type CanvasActions } from "./canvas_context";
import { ConfirmDialog, TextDialog } from "./CanvasDialogs";
import { EdgeMenu, NodeMenu, type MenuPoint } from "./CanvasMenus";
import { CanvasToolbar } from "./CanvasToolbar";
import { CanvasChrome } from "./CanvasChrome";
import { NODE_TYPES } from "./canvas_nodes";
import { DENSITIES } from "./density";
import { dragHint, dragPanLimit, dropOutcome, findDropTarget, type DragSubject, type DropTargetInfo, type TargetBox } from "./drag_rules";
import type { Point } from "./layout";
import { canvasOperations, type DraggedNode } from "./use_canvas_operations";
import { useCanvasHistory } from "./use_canvas_history";
import { useCanvasKeys } from "./use_canvas_keys";
import { useCanvasCamera } from "./use_canvas_camera";
import { ViewsMenu } from "./ViewsMenu";
import { canvasStore, MAX_ZOOM, MIN_ZOOM } from "./viewport";

export interface MindMapCanvasProps {
  notebookId: string;
  notebookTitle: string;
  cards: Card[];
  links: CardLink[];
  cardTags: CardTag[];
  documents: Document[];
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  onOpenSource: (card: Card) => void;
  /** Whether the links or tags are still being read. */
  inputsPending: boolean;
}

const NO_CARDS: Card[] = [];

export function MindMapCanvas(props: MindMapCanvasProps) {
  return (
    <ReactFlowProvider>
      <CanvasSurface {...props} />
    </ReactFlowProvider>
  );
}

type Menu = { kind: "node"; card: Card; point: MenuPoint } | { kind: "edge"; edge: Edge; point: MenuPoint } | null;

interface DragState {
  subject: DragSubject;
  excluded: Set<string>;
  target: DropTargetInfo | null;
}

function CanvasSurface(props: MindMapCanvasProps) {
  const { notebookId, cards, links, selectedId } = props;
  const flow = useReactFlow<CanvasNode, Edge>();
  const writes = useCardWrites(notebookId);
  const dataPaths = useQuery(queries.dataPaths());
  const imagesDir = dataPaths.data?.imagesDir ?? null;
  const library = useQuery(queries.documents());
  const libraryDocuments = library.data;

  const [density, setDensityState] = useState<CanvasDensity>(() => canvasStore.density(notebookId));
  const [outlineOpen, setOutlineOpen] = useState(() => canvasStore.outlineOpen(notebookId));
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [pendingVersion, setPendingVersion] = useState(0);
  const pending = useRef(new Set<string>()).current;
  const [dimTag, setDimTag] = useState<string | null>(null);
  const [popover, setPopover] = useState<{ kind: "peek" | "edit"; card: Card; point: ScreenPoint } | null>(null);
  const [outlineFocus, setOutlineFocus] = useState<string | null>(null);
  const [hint, setHint] = useState<string | null>(null);
  const [menu, setMenu] = useState<Menu>(null);
  const [newCardOpen, setNewCardOpen] = useState(false);
  const [groupOpen, setGroupOpen] = useState(false);
  const [labelLink, setLabelLink] = useState<CardLink | null>(null);
  const [tidyOpen, setTidyOpen] = useState(false);
  const [multi, setMulti] = useState<string[]>([]);
  const [panLimit, setPanLimit] = useState<[[number, number], [number, number]] | undefined>(undefined);
  const [width, setWidth] = useState(1000);
  const containerRef = useRef<HTMLDivElement>(null);
  const dragRef = useRef<DragState | null>(null);
  const dropClassRef = useRef<string | null>(null);
  /** The card last selected by the canvas itself: no camera move for it. */
  const selectedHere = useRef<string | null>(null);

  useEffect(() => {
    setDensityState(canvasStore.density(notebookId));
    setOutlineOpen(canvasStore.outlineOpen(notebookId));
    setFocusedId(null);
  }, [notebookId]);

  const setDensity = (next: CanvasDensity) => {
    setDensityState(next);
    canvasStore.saveDensity(notebookId, next);
  };
  const toggleOutline = () => {
    setOutlineOpen((open) => {
      canvasStore.saveOutline(notebookId, !open);
      return !open;
    });
  };

  const selectOnCanvas = useCallback(
    (id: string | null) => {
      selectedHere.current = id;
      props.onSelect(id);
    },
    [props.onSelect],
  );

  const tagNames = useMemo(() => {
    const map = new Map<string, string[]>();
    for (const pair of props.cardTags) {
      const list = map.get(pair.cardId);
      if (list) list.push(pair.name);
      else map.set(pair.cardId, [pair.name]);
    }
    return map;
  }, [props.cardTags]);
  const documentTitles = useMemo(
    () => new Map((libraryDocuments ?? props.documents).map((d) => [d.id, d.title])),
    [libraryDocuments, props.documents],
  );

  // The focus ends when its card goes, or when the selection leaves its branch.
  const byId = useMemo(() => new Map(cards.map((card) => [card.id, card])), [cards]);
  const kids = useMemo(() => childrenIndex(cards), [cards]);
  const focus = focusedId !== null && byId.has(focusedId) ? focusedId : null;

  // The nodes carry the links' ends, the tags, the images folder and the
  // source titles: until each of those has been read (or has failed) the map
  // draws no cards, since every later answer would lay out and hand over a
  // large map again.
  const waiting = props.inputsPending || dataPaths.isPending || library.isPending;
  const shown = waiting ? NO_CARDS : cards;
  const model = useMemo(
    () =>
      buildCanvas({ cards: shown, links, selectedId, focusedId: focus, density, tagNames, dimTag, editingId, imagesDir, documentTitles }),
    [shown, links, selectedId, focus, density, tagNames, dimTag, editingId, imagesDir, documentTitles, pendingVersion],
  );

  const history = useCanvasHistory(notebookId, (error) => {
    toast.error("Could not update canvas history: " + rejectionText(error));
    setNodes(modelRef.current.nodes.map((node) => ({ ...node, selected: multiRef.current.includes(node.id) }) as CanvasNode));
  });

  const modelRef = useRef(model);
  modelRef.current = model;
  const multiRef = useRef(multi);
  multiRef.current = multi;

  // React Flow owns the selection flags of the drawn nodes; a rebuild keeps
  // them, and a selection made outside the canvas replaces them. The
  // toolbar reads the selection back through onSelectionChange only, so the
  // flags never feed back into themselves. A node whose flag is right is
  // handed on as the model built it, and the model's own list when all are:
  // the flow then skips the nodes it holds already (on the first frame,
  // every node).
  const [nodes, setNodes] = useState<CanvasNode[]>(model.nodes);
  useEffect(() => {
    setNodes((current) => {
      const picked = new Set(current.filter((n) => n.selected).map((n) => n.id));
      if (selectedId !== null && !picked.has(selectedId)) {
        picked.clear();
        picked.add(selectedId);
      }
      let changed = false;
      const next = model.nodes.map((node) => {
        if (Boolean(node.selected) === picked.has(node.id)) return node;
        changed = true;
        return { ...node, selected: picked.has(node.id) } as CanvasNode;
      });
      return changed ? next : model.nodes;
    });
  }, [model]);
  useEffect(() => {
    if (selectedId === null && multiRef.current.length <= 1) setNodes((current) => current.map((n) => (n.selected ? ({ ...n, selected: false } as CanvasNode) : n)));
  }, [selectedId]);

  useEffect(() => {
    if (focus === null || selectedId === null) return;
    const inBranch = cardsInScope(cards, focus).some((card) => card.id === selectedId);
    if (!inBranch) {
      setFocusedId(null);
      camera.requestFit();
    }
  }, [selectedId, focus]);

  const ops = canvasOperations({
    notebookId,
    cards,
    byId,
    kids,
    links,
    model,
    density,
    writes,
    history,
    selectedId,
    focusedId: focus,
    pending,
    selectOnCanvas,
    setFocus: setFocusedId,
    setEditing: setEditingId,
    refresh: () => setPendingVersion((v) => v + 1),
  });
  const opsRef = useRef(ops);
  opsRef.current = ops;

  const camera = useCanvasCamera({ notebookId, nodes: model.nodes, containerRef, selectedId, selectedHere, model, density });

  const filing = useChapterFiling({
    notebookId,
    scope: model.scope,
    cards,
    metrics: DENSITIES[density],
    bounds: () => {
      const drawn = modelRef.current.nodes;
      if (drawn.length === 0) return null;
      let right = -Infinity;
      let top = Infinity;
      for (const node of drawn) {
        if (node.parentId !== undefined) continue;
        const at = modelRef.current.absolute.get(node.id) ?? node.position;
        right = Math.max(right, at.x + (node.width ?? DENSITIES[density].nodeWidth));
        top = Math.min(top, at.y);
      }
      return { right, top };
    },
    nodeY: (id) => modelRef.current.absolute.get(id)?.y,
    recordApplied: (step) => history.recordApplied(step),
    fitView: () => camera.fit(),
  });

  const focusBranch = (id: string | null) => {
    setFocusedId(id);
    camera.requestFit();
  };

  const actions = useMemo<CanvasActions>(
    () => ({
      commitEdit: (card, title, intent) => void opsRef.current.commitEdit(card, title, intent),
      peek: (card, point) => setPopover({ kind: "peek", card, point }),
      toggleCollapse: (card) => opsRef.current.toggleCollapse(card),
      resizeFrame: (card, w, h, x, y) => opsRef.current.resizeFrame(card, w, h, x, y),
      fitFrame: (card) => opsRef.current.fitFrame(card),
    }),
    [],
  );

  const selectedCard = selectedId !== null ? byId.get(selectedId) : undefined;
  const dialogOpen = newCardOpen || groupOpen || labelLink !== null || tidyOpen || popover !== null;
  useCanvasKeys({
    enabled: true,
    treeKeysBlocked: editingId !== null || dialogOpen,
    hasSelection: selectedCard !== undefined,
    onUndo: () => void history.undo(),
    onRedo: () => void history.redo(),
    onSibling: () => selectedCard && void ops.quickCreate(selectedCard.parentCardId !== null && byId.has(selectedCard.parentCardId) ? selectedCard.parentCardId : null),
    onChild: () => selectedCard && void ops.quickCreate(selectedCard.id),
    onOutdent: () => selectedCard && void ops.moveInTree(selectedCard, "outdent"),
    onEdit: () => selectedCard && setEditingId(selectedCard.id),
  });

  // Clear the history's in-flight state and the pending set per notebook.
  useEffect(() => {
    pending.clear();
    setEditingId(null);
  }, [notebookId]);

  useEffect(() => {
    const element = containerRef.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const onNodesChange = useCallback((changes: NodeChangeset<CanvasNode>) => {
    setNodes((current) => changes.applyTo(current));
  }, []);

  // ---- dragging -------------------------------------------------------------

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

  const onNodeDrag: OnNodeDrag<CanvasNode> = (event, _node) => {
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

  // ---- connecting -----------------------------------------------------------

  const altHeld = useRef(false);
  useEffect(() => {
    const track = (event: KeyboardEvent | PointerEvent) => (altHeld.current = event.altKey);
    window.addEventListener("keydown", track, true);
    window.addEventListener("keyup", track, true);
    window.addEventListener("pointerdown", track, true);
    window.addEventListener("pointermove", track, true);
    return () => {
      window.removeEventListener("keydown", track, true);
      window.removeEventListener("keyup", track, true);
      window.removeEventListener("pointerdown", track, true);
      window.removeEventListener("pointermove", track, true);
    };
  }, []);

  const onConnectEnd: OnConnectEnd = (event, state) => {
    const from = state.fromNode?.id;
    if (!from) return;
    // The flow finds a target only near one of its handles; a release on the
    // body of another card still means that card, not the empty canvas.
    const to = state.toNode?.id ?? otherNodeUnderPointer(event, from);
    const alt = altHeld.current || ("altKey" in event && event.altKey);
    if (to === null) {
      void ops.quickCreate(from);
      return;
    }
    if (state.fromHandle?.type === "target") ops.connect(to, from, alt);
    else ops.connect(from, to, alt);
  };

  // ---- deleting -------------------------------------------------------------

  const onBeforeDelete = async ({ nodes: doomed, edges }: { nodes: CanvasNode[]; edges: Edge[] }) => {
    if (doomed.length > 0) void ops.deleteCards(doomed.map((n) => n.id));
    else if (edges.length > 0) void ops.deleteEdges(edges);
    return false;
  };

  // ---- views ----------------------------------------------------------------

  const currentInput = (name: string) => {
    const viewport = flow.getViewport();
    return { name, focusedCardId: focus, viewportX: viewport.x, viewportY: viewport.y, viewportZoom: viewport.zoom, density, outlineOpen };
  };
  const openView = (view: CanvasView) => {
    setFocusedId(view.focusedCardId !== null && byId.has(view.focusedCardId) ? view.focusedCardId : null);
    selectOnCanvas(null);
    setDensity(view.density);
    setOutlineOpen(view.outlineOpen);
    canvasStore.saveOutline(notebookId, view.outlineOpen);
    camera.applyView({ x: view.viewportX, y: view.viewportY, zoom: view.viewportZoom });
  };

  // ---- rendering ------------------------------------------------------------

  const compact = width < 560;
  const selectedInScope = selectedCard !== undefined && model.absolute.has(selectedCard.id);
  const menuCard = menu?.kind === "node" ? menu.card : null;
  const edgeLink = (edge: Edge) => links.find((l) => l.fromCardId === edge.source && l.toCardId === edge.target) ?? null;
  const groupBoxes = () => {
    const map = new Map<string, Point>();
    for (const id of multi) {
      const at = model.absolute.get(id);
      if (at) map.set(id, at);
    }
    return map;
  };
  const multiCards = multi.filter((id) => byId.has(id) && model.nodes.some((n) => n.id === id && n.type === "card"));

  return (
    <CanvasActionsContext.Provider value={actions}>
      <div ref={containerRef} data-testid="mind-map" className="relative h-full w-full overflow-hidden bg-background">
        <ReactFlow<CanvasNode, Edge>
          nodes={nodes}
          edges={model.edges}
          nodeTypes={NODE_TYPES}
          onNodesChange={onNodesChange}
          onSelectionChange={({ nodes: picked }) => {
            const ids = picked.map((n) => n.id);
            // The single selection follows clicks only: React Flow reports its
            // own state here, which lags behind a selection made elsewhere.
            setMulti((current) => (current.length === ids.length && current.every((id, i) => id === ids[i]) ? current : ids));
          }}
          onNodeClick={(_event, node) => selectOnCanvas(node.id)}
          onNodeDoubleClick={(event, node) => {
            const card = byId.get(node.id);
            if (!card) return;
            if (card.isGroup) focusBranch(card.id);
            else if (card.documentId !== null && !(event.ctrlKey || event.metaKey)) props.onOpenSource(card);
            else actions.peek(card, { x: event.clientX, y: event.clientY });
          }}
          onNodeContextMenu={(event, node) => {
            event.preventDefault();
            const card = byId.get(node.id);
            if (card) {
              selectOnCanvas(card.id);
              setMenu({ kind: "node", card, point: { x: event.clientX, y: event.clientY } });
            }
          }}
          onEdgeContextMenu={(event, edge) => {
            event.preventDefault();
            setMenu({ kind: "edge", edge, point: { x: event.clientX, y: event.clientY } });
          }}
          onPaneClick={() => {
            selectOnCanvas(null);
            setMenu(null);
          }}
          onNodeDragStart={onNodeDragStart}
          onNodeDrag={onNodeDrag}
          onNodeDragStop={onNodeDragStop}
          onConnectEnd={onConnectEnd}
          onBeforeDelete={onBeforeDelete}
          onMove={(_event, viewport: Viewport) => camera.onMove(viewport)}
          onMoveEnd={(_event, viewport: Viewport) => camera.onMoveEnd(viewport)}
          nodesDraggable={!history.busy}
          translateExtent={panLimit}
          autoPanSpeed={6}
          minZoom={MIN_ZOOM}
          maxZoom={MAX_ZOOM}
          zoomOnDoubleClick={false}
          selectionKeyCode="Shift"
          multiSelectionKeyCode={["Meta", "Control"]}
          deleteKeyCode="Delete"
          onlyRenderVisibleElements
          proOptions={{ hideAttribution: true }}
        >
          <Background
            variant={BackgroundVariant.Dots}
            gap={28}
            size={1}
            color="var(--muted-foreground)"
            style={{ opacity: camera.zoom < 0.35 ? 0 : Math.min(0.36, 0.14 + 0.16 * camera.zoom) }}
          />
          <MiniMap
            pannable
            zoomable
            ariaLabel="Notebook map overview. Drag to pan, scroll to zoom."
            style={MINIMAP_SIZE}
            nodeColor={minimapColor}
            maskStrokeColor="var(--primary)"
          />
        </ReactFlow>
        <div className="absolute top-2 left-2 z-10 max-w-[calc(100%-1rem)]">
          <CanvasToolbar
            compact={compact}
            hasSelection={selectedCard !== undefined}
            selectedCount={multiCards.length}
            history={history}
            focused={focus !== null}
            outlineOpen={outlineOpen}
            density={density}
            focusSelectedLabel={selectedInScope ? (selectedCard!.isGroup ? "Open selected group" : "Focus selected branch") : null}
            inboxSlot={
              <InboxMenu
                cards={cards}
                selectedCardId={selectedId}
                compact={compact}
                onSelect={(card) => props.onSelect(card.id)}
                onOrganize={(card) => {
                  props.onSelect(card.id);
                  if (!outlineOpen) toggleOutline();
                  setOutlineFocus(card.id);
                }}
                onMarkOrganized={(card) => ops.setInbox(card, false)}
              />
            }
            tagFilterSlot={props.cardTags.length > 0 ? <TagFilterMenu cardTags={props.cardTags} active={dimTag} onChange={setDimTag} /> : undefined}
            filingLabel={filing.reading ? "Reading chapters…" : "File unfiled cards by chapter"}
            onFile={() => void filing.start()}
            viewsSlot={<ViewsMenu notebookId={notebookId} compact={compact} currentInput={currentInput} onOpen={openView} />}
            onNewCard={() => setNewCardOpen(true)}
            onGroup={() => setGroupOpen(true)}
            onAlign={(action) =>
              ops.align(
                multiCards.map((id) => {
                  const node = nodes.find((n) => n.id === id)!;
                  const preset = DENSITIES[density];
                  return { id, parent: node.parentId ?? null, x: node.position.x, y: node.position.y, width: preset.nodeWidth, height: preset.nodeHeight };
                }),
                action,
              )
            }
            onToggleOutline={toggleOutline}
            onUndo={() => void history.undo()}
            onRedo={() => void history.redo()}
            onTidy={() => setTidyOpen(true)}
            onFocusSelected={() => selectedCard && focusBranch(selectedCard.id)}
            onDensity={setDensity}
          />
        </div>
        <CanvasChrome
          notebookTitle={props.notebookTitle}
          focusChain={focus !== null ? [...ancestorsOf(focus, byId)].reverse().concat(byId.get(focus)!) : null}
          onFocus={focusBranch}
          zoom={camera.zoom}
          onZoomIn={camera.zoomIn}
          onZoomOut={camera.zoomOut}
          onFit={camera.fit}
          hint={hint}
          insertHint={
            selectedCard && editingId === null
              ? {
                  sibling: selectedCard.parentCardId !== null && byId.has(selectedCard.parentCardId) ? shortTitle(byId.get(selectedCard.parentCardId)!) : props.notebookTitle,
                  child: shortTitle(selectedCard),
                }
              : null
          }
        />
        {menu?.kind === "node" && menuCard && (
          <NodeMenu
            card={menuCard}
            point={menu.point}
            inGroup={menuCard.parentCardId !== null && Boolean(byId.get(menuCard.parentCardId)?.isGroup)}
            onClose={() => setMenu(null)}
            onPeek={() => setPopover({ kind: "peek", card: menuCard, point: menu.point })}
            onEdit={() => setPopover({ kind: "edit", card: menuCard, point: menu.point })}
            onNewChild={() => void ops.quickCreate(menuCard.id)}
            onFocus={() => focusBranch(menuCard.id)}
            onFit={() => ops.fitFrame(menuCard)}
            onOpenSource={() => props.onOpenSource(menuCard)}
            onRemoveFromGroup={() => void ops.removeFromGroup(menuCard).then((done) => done && camera.centreOn(menuCard.id))}
            onInbox={(inInbox) => ops.setInbox(menuCard, inInbox)}
            onDelete={() => void ops.deleteCards([menuCard.id])}
          />
        )}
        {menu?.kind === "edge" && (
          <EdgeMenu
            point={menu.point}
            link={edgeLink(menu.edge)}
            from={byId.get(menu.edge.source)}
            to={byId.get(menu.edge.target)}
            onClose={() => setMenu(null)}
            onEditLabel={() => setLabelLink(edgeLink(menu.edge))}
            onRemove={() => void ops.deleteEdges([menu.edge])}
          />
        )}
        {outlineOpen && (
          <div className="absolute top-14 left-2 bottom-10 z-20 w-72">
            <OutlinePanel
              cards={model.scope}
              selectedCardId={selectedId}
              focusCardId={outlineFocus}
              onFocusHandled={() => setOutlineFocus(null)}
              busy={history.busy}
              onSelect={(card) => props.onSelect(card.id)}
              onOpenSource={props.onOpenSource}
              onFocusBranch={(card) => focusBranch(card.id)}
              onToggleCollapse={(card) => ops.toggleCollapse(card)}
              onMove={(card, delta) => void ops.moveInTree(card, delta < 0 ? "up" : "down")}
              onIndent={(card) => void ops.moveInTree(card, "indent")}
              onOutdent={(card) => void ops.moveInTree(card, "outdent")}
              onDelete={(card) => void ops.deleteCards([card.id])}
              onClose={toggleOutline}
            />
          </div>
        )}
        {popover?.kind === "peek" && (
          <PeekPopover
            card={popover.card}
            imagesDir={imagesDir}
            tagNames={tagNames.get(popover.card.id) ?? []}
            sourceTitle={popover.card.documentId !== null ? (documentTitles.get(popover.card.documentId) ?? null) : null}
            point={popover.point}
            onOpenSource={(card) => {
              setPopover(null);
              props.onOpenSource(card);
            }}
            onEdit={(card) => setPopover({ kind: "edit", card, point: popover.point })}
            onClose={() => setPopover(null)}
          />
        )}
        {popover?.kind === "edit" && (
          <CardEditPopover
            card={popover.card}
            notebookId={notebookId}
            point={popover.point}
            onSave={(patch) =>
              void writes.updateCard({ id: popover.card.id, ...patch }).catch((error) => toast.error(rejectionText(error)))
            }
            onDelete={() => {
              const card = popover.card;
              setPopover(null);
              void ops.deleteCards([card.id]);
            }}
            onClose={() => setPopover(null)}
          />
        )}
        {filing.dialog}
        <TextDialog
          open={newCardOpen}
          onOpenChange={setNewCardOpen}
          title={selectedCard ? "New child card" : "New card"}
          description={
            selectedCard
              ? "Added under the selected card — good for grouping excerpts."
              : "A standalone card at the root level — drag excerpts onto it to group them."
          }
          placeholder="e.g. Chapter 3 — Heuristics"
          submitLabel="Create"
          onSubmit={async (text) => {
            let id: string | null = null;
            try {
              const created = await writes.createExcerpt({ displayTitle: text.trim(), color: "blue" });
              id = created.id;
              if (selectedCard) {
                await writes.reparentCard({ id, parentCardId: selectedCard.id, sortOrder: ops.nextUnder(selectedCard.id), x: null, y: null });
              }
              if (!history.recordApplied({ label: "Create card", apply: () => writes.restoreCard(created.id, []), revert: () => writes.deleteCard(created.id) })) {
                toast.error("Could not add card creation to canvas history");
              }
              return true;
            } catch (error) {
              if (id !== null) await writes.deleteCard(id).catch(() => {});
              toast.error("Could not create card: " + rejectionText(error));
              return false;
            }
          }}
        />
        <TextDialog
          open={groupOpen}
          onOpenChange={setGroupOpen}
          title={"Group " + multiCards.length + " cards"}
          description="A new card is created and the selected cards become its children."
          placeholder="Group name, e.g. Heuristics & Biases"
          submitLabel="Group"
          allowEmpty
          onSubmit={(text) => ops.group(multiCards, groupBoxes(), text)}
        />
        <TextDialog
          open={labelLink !== null}
          onOpenChange={(open) => !open && setLabelLink(null)}
          title="Edit link label"
          placeholder="e.g. supports, contrasts, example of"
          submitLabel="Save label"
          maxLength={80}
          allowEmpty
          initialText={labelLink?.label ?? ""}
          onSubmit={async (text) => {
            if (labelLink) await ops.relabel(labelLink, text);
            return true;
          }}
        />
        <ConfirmDialog
          open={tidyOpen}
          onOpenChange={setTidyOpen}
          title={focus !== null ? "Reset branch positions?" : "Reset card positions?"}
          description={
            focus !== null
              ? "Tidy clears manual positions only inside the focused branch. Cards elsewhere in the notebook stay where they are."
              : "Tidy clears every manual card and group position in this notebook and returns the canvas to the automatic tree layout."
          }
          confirmLabel="Reset positions"
          onConfirm={() => {
            setTidyOpen(false);
            void writes
              .tidy(focus)
              .then(() => camera.requestFit())
              .catch((error) => toast.error(rejectionText(error)));
          }}
        />
      </div>
    </CanvasActionsContext.Provider>
  );
}

// The minimap's props stay the same objects from one render to the next: a
// new colour function would redraw every card of the overview on each frame
// of a drag.
const MINIMAP_SIZE = { width: 176, height: 112 };

function minimapColor(node: Node): string {
  return node.type === "frame" ? "color-mix(in srgb, var(--accent) 14%, transparent)" : markerColor((node.data as { card: Card }).card.color);
}

function round(point: Point): Point {
  return { x: Math.round(point.x), y: Math.round(point.y) };
}

function shortTitle(card: Card): string {
  return card.displayTitle?.trim() || (card.isGroup ? "Group" : "Untitled card");
}

/** The id of the map node under the pointer where a connection from
 * `source` was released; null over empty canvas or over the source itself
 * (a release there is a click on its handle). */
function otherNodeUnderPointer(event: MouseEvent | TouchEvent, source: string): string | null {
  const point = "changedTouches" in event ? event.changedTouches[0] : event;
  if (!point) return null;
  for (const element of document.elementsFromPoint(point.clientX, point.clientY)) {
    const id = element.closest<HTMLElement>(".react-flow__node")?.dataset.id;
    if (id !== undefined) return id === source ? null : id;
  }
  return null;
}
