// The mind-map canvas of one notebook. It composes the layout drawn with
// React Flow, the gestures (dragging, connecting) turned into card commands,
// the undo history, the camera with its focus, density and saved views, and
// what is shown over the map. Receives the notebook's cards (already
// narrowed by the workspace's tag filter), its links and the selection from
// the workspace.
import {
  ReactFlow,
  ReactFlowProvider,
  useReactFlow,
  type Edge,
  type Node,
  type NodeChangeset,
  type Viewport,
} from "@xyflow/react";
import { useQuery } from "@tanstack/react-query";
import { memo, startTransition, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { InboxMenu, markerColor, TagFilterMenu, useCardWrites } from "../cards";
import { useChapterFiling } from "../filing/use_chapter_filing";
import { OutlinePanel } from "../outline/OutlinePanel";
import { queries, rejectionText } from "../ipc";
import type { CanvasDensity, CanvasView, Card, CardLink, CardTag, Document } from "../ipc/records";
import { childrenIndex } from "../cards/card_tree";
import { ancestorsOf, buildCanvas, cardsInScope, type CanvasModel, type CanvasNode } from "./canvas_model";
import { CanvasActionsContext, type CanvasActions } from "./canvas_context";
import { CanvasOverview } from "./CanvasOverview";
import { CanvasOverlays, closeMenus, NO_OVERLAY, overlayHoldsKeys, type CanvasOverlay } from "./CanvasOverlays";
import { CanvasToolbar } from "./CanvasToolbar";
import { CanvasChrome } from "./CanvasChrome";
import { CanvasBackground } from "./CanvasBackground";
import { NODE_TYPES } from "./canvas_nodes";
import { DENSITIES } from "./density";
import { applyCanvasNodeChanges } from "./frame_live_size";
import type { Point } from "./layout";
import { useCardConnect } from "./use_card_connect";
import { useCardDrag } from "./use_card_drag";
import { canvasOperations } from "./use_canvas_operations";
import { useCanvasHistory } from "./use_canvas_history";
import { useCanvasKeys } from "./use_canvas_keys";
import { useCanvasCamera } from "./use_canvas_camera";
import { useEdgesInView } from "./use_edges_in_view";
import { KeptValues, useKeptMemo } from "./use_kept_memo";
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
  /** False while the canvas is kept mounted behind another study tab: it
   * then draws what it was last given and acts on no key. */
  shown?: boolean;
}

const NO_CARDS: Card[] = [];
const KEPT_MODELS = new KeptValues<CanvasModel>(2);

const tagNamesByList = new WeakMap<readonly CardTag[], Map<string, string[]>>();
const titlesByList = new WeakMap<readonly Document[], Map<string, string>>();

/** The tag names of each card; one map per list of card tags. */
function tagNamesOf(cardTags: readonly CardTag[]): Map<string, string[]> {
  let map = tagNamesByList.get(cardTags);
  if (!map) {
    map = new Map();
    for (const pair of cardTags) {
      const list = map.get(pair.cardId);
      if (list) list.push(pair.name);
      else map.set(pair.cardId, [pair.name]);
    }
    tagNamesByList.set(cardTags, map);
  }
  return map;
}

let lastTitles: Map<string, string> | null = null;

/** The documents' titles by id; one map per list of documents, and the
 * same map for a new list of the same titles: an excerpt's count changed
 * in the library's list must not lay the map out again. */
function documentTitlesOf(documents: readonly Document[]): Map<string, string> {
  let map = titlesByList.get(documents);
  if (!map) {
    const last = lastTitles;
    const same = last !== null && last.size === documents.length && documents.every((d) => last.get(d.id) === d.title);
    map = same ? last : new Map(documents.map((d) => [d.id, d.title]));
    titlesByList.set(documents, map);
  }
  lastTitles = map;
  return map;
}

export function MindMapCanvas(props: MindMapCanvasProps) {
  // While hidden, the canvas keeps what it was last given: a card list that
  // changes behind another tab is drawn once, when the map shows again.
  const shown = props.shown ?? true;
  const held = useRef(props);
  if (shown) held.current = props;
  return (
    <ReactFlowProvider>
      <CanvasSurface {...held.current} shown={shown} />
    </ReactFlowProvider>
  );
}

const CanvasSurface = memo(function CanvasSurface(props: MindMapCanvasProps & { shown: boolean }) {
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
  const [overlay, setOverlay] = useState<CanvasOverlay>(NO_OVERLAY);
  const [outlineFocus, setOutlineFocus] = useState<string | null>(null);
  const [width, setWidth] = useState(1000);
  const containerRef = useRef<HTMLDivElement>(null);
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

  // Kept per list object, beyond this canvas: a canvas mounted again finds
  // the very maps, and with them the model it built (below).
  const tagNames = tagNamesOf(props.cardTags);
  const documentTitles = documentTitlesOf(libraryDocuments ?? props.documents);

  // The focus ends when its card goes, or when the selection leaves its branch.
  const byId = useMemo(() => new Map(cards.map((card) => [card.id, card])), [cards]);
  const kids = useMemo(() => childrenIndex(cards), [cards]);
  const focus = focusedId !== null && byId.has(focusedId) ? focusedId : null;

  // The nodes carry the links' ends, the tags, the images folder and the
  // source titles: until each of those has been read (or has failed) the map
  // draws no cards, since every later answer would lay out and hand over a
  // large map again.
  const waiting = props.inputsPending || dataPaths.isPending || library.isPending;
  // The first drawing of a notebook's map is rendered as a transition, which
  // React splits into slices that yield to the browser; at 10,000 cards it
  // took one task of several hundred milliseconds from the answer to the
  // flow's nodes. Later changes (a drop, an edit) are drawn at once.
  const [drawnFor, setDrawnFor] = useState<string | null>(null);
  useEffect(() => {
    if (!waiting && drawnFor !== notebookId) startTransition(() => setDrawnFor(notebookId));
  }, [waiting, notebookId, drawnFor]);
  const shown = waiting || drawnFor !== notebookId ? NO_CARDS : cards;
  // The selection is not part of the drawing: it only sets the flags of the
  // nodes below. With it, each click or context menu laid out the whole map
  // and handed the flow every node anew (about a second at 2,000 cards).
  // The last two models of a card list are kept beyond this canvas: the
  // Map tab mounts the canvas again on each return to it, and the
  // workspace's tag filter turned off hands back the list drawn before.
  // Nodes that did not change are handed on as the model drawn last built
  // them, except after a refresh, which is there to draw every node anew.
  const drawn = useRef<{ model: CanvasModel; version: number } | null>(null);
  const model = useKeptMemo(
    () => {
      const previous = drawn.current?.version === pendingVersion ? drawn.current.model : null;
      return buildCanvas({ cards: shown, links, focusedId: focus, density, tagNames, dimTag, editingId, imagesDir, documentTitles, previous });
    },
    [shown, links, focus, density, tagNames, dimTag, editingId, imagesDir, documentTitles, pendingVersion],
    shown.length > 0 ? KEPT_MODELS : undefined,
  );
  drawn.current = { model, version: pendingVersion };

  const history = useCanvasHistory(notebookId, (error) => {
    toast.error("Could not update canvas history: " + rejectionText(error));
    setNodes(modelRef.current.nodes.map((node) => ({ ...node, selected: multiRef.current.includes(node.id) }) as CanvasNode));
  });

  const modelRef = useRef(model);
  modelRef.current = model;

  // React Flow owns the selection flags of the drawn nodes; a rebuild keeps
  // them, and a selection made outside the canvas replaces them. The
  // toolbar reads the selection back from the flags of the nodes held, so
  // the flags never feed back into themselves. A node whose flag is right is
  // handed on as the model built it, and the model's own list when all are:
  // the flow then skips the nodes it holds already (on the first frame,
  // every node).
  const [nodes, setNodes] = useState<CanvasNode[]>(model.nodes);
  // Read from the nodes held rather than through the flow's selection
  // listener, which walked every node of the flow's store on each of its
  // changes (about 21 ms per selection change at 10,000 cards).
  const multi = useFlaggedIds(nodes);
  const multiRef = useRef(multi);
  multiRef.current = multi;
  useEffect(() => {
    setNodes((current) => withFlags(model.nodes, pickedAfter(current, selectedId)) ?? model.nodes);
  }, [model]);
  // A selection made elsewhere (or by the canvas's own click or context
  // menu) sets the flags of the nodes held, and hands the flow a new list
  // only when a flag changes: a new list of the same nodes is taken in whole
  // again.
  useEffect(() => {
    if (selectedId === null && multiRef.current.length > 1) return;
    setNodes((current) => withFlags(current, selectedId === null ? new Set() : pickedAfter(current, selectedId)) ?? current);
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

  const camera = useCanvasCamera({ notebookId, nodes: model.nodes, containerRef, selectedId, selectedHere, model, density, focusedId: focus, shown: props.shown });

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
    fitMade: (groupIds) => camera.fitMade(groupIds),
  });

  const focusBranch = (id: string | null) => {
    setFocusedId(id);
    camera.requestFit();
  };

  const actions = useMemo<CanvasActions>(
    () => ({
      commitEdit: (card, title, intent) => void opsRef.current.commitEdit(card, title, intent),
      peek: (card, point) => setOverlay({ kind: "peek", card, point }),
      toggleCollapse: (card) => opsRef.current.toggleCollapse(card),
      resizeFrame: (card, w, h, x, y) => opsRef.current.resizeFrame(card, w, h, x, y),
      fitFrame: (card) => opsRef.current.fitFrame(card),
    }),
    [],
  );

  const selectedCard = selectedId !== null ? byId.get(selectedId) : undefined;
  useCanvasKeys({
    enabled: props.shown,
    treeKeysBlocked: editingId !== null || overlayHoldsKeys(overlay),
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
    setNodes((current) => applyCanvasNodeChanges(current, changes));
  }, []);

  const selectedIds = useKeptMemo(() => (selectedId !== null && !multi.includes(selectedId) ? [...multi, selectedId] : multi), [multi, selectedId]);
  const cardSize = DENSITIES[density];
  const edges = useEdgesInView(model, { width: cardSize.nodeWidth, height: cardSize.nodeHeight }, selectedIds);

  const drag = useCardDrag({ model, density, byId, kids, selectedId, containerRef, ops, selectOnCanvas });

  const onConnectEnd = useCardConnect(ops);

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
          edges={edges}
          nodeTypes={NODE_TYPES}
          onNodesChange={onNodesChange}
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
              setOverlay({ kind: "node-menu", card, point: { x: event.clientX, y: event.clientY } });
            }
          }}
          onEdgeContextMenu={(event, edge) => {
            event.preventDefault();
            setOverlay({ kind: "edge-menu", edge, point: { x: event.clientX, y: event.clientY } });
          }}
          onPaneClick={() => {
            selectOnCanvas(null);
            setOverlay(closeMenus);
          }}
          onNodeDragStart={drag.onNodeDragStart}
          onNodeDrag={drag.onNodeDrag}
          onNodeDragStop={drag.onNodeDragStop}
          onConnectEnd={onConnectEnd}
          onBeforeDelete={onBeforeDelete}
          onMoveEnd={(_event, viewport: Viewport) => camera.onMoveEnd(viewport)}
          nodesDraggable={!history.busy}
          translateExtent={drag.panLimit}
          autoPanSpeed={6}
          minZoom={MIN_ZOOM}
          maxZoom={MAX_ZOOM}
          zoomOnDoubleClick={false}
          selectionKeyCode={props.shown ? "Shift" : null}
          multiSelectionKeyCode={props.shown ? ["Meta", "Control"] : null}
          deleteKeyCode={props.shown ? "Delete" : null}
          panActivationKeyCode={props.shown ? "Space" : null}
          onlyRenderVisibleElements
          proOptions={{ hideAttribution: true }}
        >
          <CanvasBackground />
          <CanvasOverview
            width={176}
            height={112}
            ariaLabel="Notebook map overview. Drag to pan, scroll to zoom."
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
            onNewCard={() => setOverlay({ kind: "new-card" })}
            onGroup={() => setOverlay({ kind: "group" })}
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
            onTidy={() => setOverlay({ kind: "tidy" })}
            onFocusSelected={() => selectedCard && focusBranch(selectedCard.id)}
            onDensity={setDensity}
          />
        </div>
        <CanvasChrome
          notebookTitle={props.notebookTitle}
          focusChain={focus !== null ? [...ancestorsOf(focus, byId)].reverse().concat(byId.get(focus)!) : null}
          onFocus={focusBranch}
          onZoomIn={camera.zoomIn}
          onZoomOut={camera.zoomOut}
          onFit={camera.fit}
          hint={drag.hint}
          insertHint={
            selectedCard && editingId === null
              ? {
                  sibling: selectedCard.parentCardId !== null && byId.has(selectedCard.parentCardId) ? shortTitle(byId.get(selectedCard.parentCardId)!) : props.notebookTitle,
                  child: shortTitle(selectedCard),
                }
              : null
          }
        />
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
        <CanvasOverlays
          overlay={overlay}
          setOverlay={setOverlay}
          notebookId={notebookId}
          byId={byId}
          links={links}
          imagesDir={imagesDir}
          tagNames={tagNames}
          documentTitles={documentTitles}
          writes={writes}
          ops={ops}
          selectedCard={selectedCard}
          focus={focus}
          groupCards={multiCards}
          groupBoxes={groupBoxes}
          onFocusBranch={focusBranch}
          onOpenSource={props.onOpenSource}
          onCentreOn={camera.centreOn}
          onTidied={() => camera.requestFit()}
        />
        {filing.dialog}
      </div>
    </CanvasActionsContext.Provider>
  );
});

// The overview's colour function stays the same from one render to the
// next: a new one would redraw every card of the overview on each frame of a
// drag.

function minimapColor(node: Node): string {
  return node.type === "frame" ? "color-mix(in srgb, var(--accent) 14%, transparent)" : markerColor((node.data as { card: Card }).card.color);
}

/** The ids to flag as selected: those flagged now (React Flow's own, a
 * shift-drag's among them), unless `selectedId` is not among them: then it
 * alone. */
function pickedAfter(current: readonly CanvasNode[], selectedId: string | null): Set<string> {
  const picked = new Set(current.filter((n) => n.selected).map((n) => n.id));
  return selectedId === null || picked.has(selectedId) ? picked : new Set([selectedId]);
}

/** The ids of the flagged nodes in node order; the same list as long as
 * they stay the same, so that what depends on it is not built again. */
function useFlaggedIds(nodes: readonly CanvasNode[]): string[] {
  const held = useRef<string[]>([]);
  return useMemo(() => {
    const ids: string[] = [];
    for (const node of nodes) if (node.selected) ids.push(node.id);
    const last = held.current;
    if (ids.length === last.length && ids.every((id, i) => id === last[i])) return last;
    held.current = ids;
    return ids;
  }, [nodes]);
}

/** `nodes` with the flags of `picked`, or null when every flag is right. */
function withFlags(nodes: readonly CanvasNode[], picked: ReadonlySet<string>): CanvasNode[] | null {
  let changed = false;
  const next = nodes.map((node) => {
    if (Boolean(node.selected) === picked.has(node.id)) return node;
    changed = true;
    return { ...node, selected: picked.has(node.id) } as CanvasNode;
  });
  return changed ? next : null;
}

function shortTitle(card: Card): string {
  return card.displayTitle?.trim() || (card.isGroup ? "Group" : "Untitled card");
}
