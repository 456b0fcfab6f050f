// From the notebook's cards to what the canvas draws: the cards in scope,
// the layout input, the frames with their members, and the node and edge
// lists handed to React Flow. Pure and rebuilt from scratch on every change;
// a card node that draws as one of the model before is handed out as that
// object.
//
// Positions: the layout works in absolute canvas units; a card inside a
// frame stores its position relative to the frame, so the layout input
// marks such positions as relative to the frame's group card, and a member
// node is placed at its absolute position minus the frame's.
import type { Edge, Node, NodeHandle } from "@xyflow/react";
import { CARD_NODE_HANDLES, frameNodeHandles } from "../cards/node_sizes";
import type { CanvasDensity, Card, CardLink } from "../ipc/records";
import { DENSITIES, FRAME_MARGIN, FRAME_MIN_HEIGHT, FRAME_MIN_WIDTH } from "./density";
import { layoutNumbered, numberedItems, NumberedPositions, type LayoutItem, type LayoutResult, type Point } from "./layout";
import { childrenIndex } from "../cards/card_tree";

/** The focused card and all its descendants; every card without focus.
 * The walk stops at a card it has seen, so a parent loop cannot hang it. */
export function cardsInScope(cards: readonly Card[], focusedId: string | null): Card[] {
  if (focusedId === null) return [...cards];
  const root = cards.find((card) => card.id === focusedId);
  if (!root) return [...cards];
  const kids = childrenIndex(cards);
  const seen = new Set<string>([root.id]);
  const out: Card[] = [root];
  for (let i = 0; i < out.length; i++) {
    for (const kid of kids.get(out[i]!.id) ?? []) {
      if (seen.has(kid.id)) continue;
      seen.add(kid.id);
      out.push(kid);
    }
  }
  return out;
}

/** A group card that draws a frame when nothing hides it: not collapsed,
 * with at least one child in the card list. */
export function isActiveGroup(card: Card, kids: Map<string, Card[]>): boolean {
  return card.isGroup && !card.collapsed && (kids.get(card.id)?.length ?? 0) > 0;
}

/** The chain of ancestors of a card inside `byId`, nearest first, stopping
 * at a card already met. */
export function ancestorsOf(id: string, byId: Map<string, Card>): Card[] {
  const chain: Card[] = [];
  const seen = new Set<string>([id]);
  let parent = byId.get(id)?.parentCardId ?? null;
  while (parent !== null && !seen.has(parent)) {
    const card = byId.get(parent);
    if (!card) break;
    seen.add(parent);
    chain.push(card);
    parent = card.parentCardId;
  }
  return chain;
}

/** For each card in scope, the outermost active group among its ancestors
 * in scope (the frame it hangs in), handed down from the roots. Cards on a
 * parent loop are never reached and hang in no frame. */
export function frameOwners(
  scope: readonly Card[],
  kids: Map<string, Card[]> = childrenIndex(scope),
  inScope: { has(id: string): boolean; readonly size: number } = new Set(scope.map((card) => card.id)),
): Map<string, string> {
  const owner = new Map<string, string>();
  // Only a group draws a frame: without one no card hangs in a frame.
  if (!scope.some((card) => card.isGroup)) return owner;
  const seen = new Set<string>();
  const queue: Card[] = [];
  for (const card of scope) {
    if (card.parentCardId === null || !inScope.has(card.parentCardId)) {
      queue.push(card);
      seen.add(card.id);
    }
  }
  const walk = (from: number) => {
    for (let i = from; i < queue.length; i++) {
      const parent = queue[i]!;
      const children = kids.get(parent.id);
      if (!children) continue;
      const above = owner.get(parent.id) ?? (isActiveGroup(parent, kids) ? parent.id : undefined);
      for (const child of children) {
        if (seen.has(child.id)) continue;
        seen.add(child.id);
        if (above !== undefined) owner.set(child.id, above);
        queue.push(child);
      }
    }
  };
  walk(0);
  if (seen.size < inScope.size) {
    // A parent loop: cut it where the layout does, at its first card in
    // sibling order, which then stands as a root.
    const leftover = scope.filter((card) => !seen.has(card.id)).sort((a, b) => a.sortOrder - b.sortOrder || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    for (const card of leftover) {
      if (seen.has(card.id)) continue;
      seen.add(card.id);
      const from = queue.length;
      queue.push(card);
      walk(from);
    }
  }
  return owner;
}

/** The layout input of the cards in scope. */
export function layoutItems(
  scope: readonly Card[],
  owners: Map<string, string>,
  inScope: { has(id: string): boolean } = new Set(scope.map((card) => card.id)),
): LayoutItem[] {
  return scope.map((card) => ({
    id: card.id,
    parentId: card.parentCardId !== null && inScope.has(card.parentCardId) ? card.parentCardId : null,
    sortOrder: card.sortOrder,
    collapsed: card.collapsed,
    manual: card.posX !== null && card.posY !== null ? { x: card.posX, y: card.posY } : null,
    manualRelativeTo: owners.get(card.id) ?? null,
  }));
}

export interface FrameData extends Record<string, unknown> {
  card: Card;
  memberCount: number;
  minWidth: number;
  minHeight: number;
  width: number;
  height: number;
}

export interface CardNodeData extends Record<string, unknown> {
  card: Card;
  density: CanvasDensity;
  hasChildren: boolean;
  imagesDir: string | null;
  tagNames: string[];
  sourceTitle: string | null;
  dimmed: boolean;
  isEditing: boolean;
}

export type FrameNode = Node<FrameData, "frame">;
export type CardNode = Node<CardNodeData, "card">;
export type CanvasNode = FrameNode | CardNode;

export interface CanvasInput {
  cards: readonly Card[];
  links: readonly CardLink[];
  focusedId: string | null;
  density: CanvasDensity;
  /** Tag names of each card. */
  tagNames?: Map<string, string[]>;
  /** The canvas's own tag filter: cards without this tag are dimmed. */
  dimTag?: string | null;
  editingId?: string | null;
  imagesDir?: string | null;
  /** Titles of the library's documents, by id. */
  documentTitles?: Map<string, string>;
  /** The model drawn before: a card node equal to one of its nodes is
   * handed out as that very object, which the flow then keeps as it is
   * instead of taking it in again (at 10,000 cards, a new excerpt or a
   * deletion made every node new). */
  previous?: CanvasModel | null;
}

export interface CanvasModel {
  nodes: CanvasNode[];
  edges: Edge[];
  layout: LayoutResult;
  /** Absolute canvas position of every node, frames and members alike. */
  absolute: ReadonlyMap<string, Point>;
  /** Frame id of each card drawn inside a frame. */
  frameOf: Map<string, string>;
  scope: Card[];
  /** The card nodes by id. */
  cardNodes: Map<string, CardNode>;
}

export const TREE_EDGE_STYLE = {
  stroke: "color-mix(in srgb, var(--muted-foreground) 62%, transparent)",
  strokeWidth: 1.6,
} as const;

export const LINK_EDGE_STYLE = {
  stroke: "var(--primary)",
  strokeDasharray: "5 4",
  strokeWidth: 1.75,
  opacity: 0.82,
} as const;

export const treeEdgeId = (childId: string) => "tree:" + childId;
export const linkEdgeId = (fromId: string, toId: string) => "link:" + fromId + ":" + toId;

// Shared by every card without tags; never written to.
const NO_TAGS: string[] = [];

/** Whether the cards come from at least two documents. */
function twoDocumentsAmong(cards: readonly Card[]): boolean {
  let first: string | null = null;
  for (const card of cards) {
    if (card.documentId === null) continue;
    if (first === null) first = card.documentId;
    else if (card.documentId !== first) return true;
  }
  return false;
}

// Shared by every tree edge; never written to.
const TREE_EDGE_DATA = { kind: "tree" } as const;

/** Builds the whole drawing of the canvas. The cards in scope are numbered
 * once by their place in the scope; parents, children counts, the layout
 * and the hidden flags are all read by number from there. */
export function buildCanvas(input: CanvasInput): CanvasModel {
  const { cards, density } = input;
  const preset = DENSITIES[density];
  const handles = CARD_NODE_HANDLES[density] as NodeHandle[];
  // A card is drawn at exactly its density's size, so the flow is told the
  // size it would measure: the measuring of the cards drawn first then
  // changes nothing, instead of handing back a change for each of them and
  // taking in the whole node list once more.
  const measured = { width: preset.nodeWidth, height: preset.nodeHeight };
  const scope = cardsInScope(cards, input.focusedId);
  const count = scope.length;
  const numbers = new Map<string, number>();
  for (let i = 0; i < count; i++) numbers.set(scope[i]!.id, i);
  const ids: string[] = new Array(count);
  // The parent of each card when it is in scope (itself included, for a
  // card that names itself), else -1; and how many children each has. Every
  // child of a card in scope is in scope too, so this is also the count over
  // the whole card list.
  const parentOf = new Int32Array(count);
  const childCount = new Int32Array(count);
  let anyGroup = false;
  for (let i = 0; i < count; i++) {
    const card = scope[i]!;
    ids[i] = card.id;
    const parent = card.parentCardId === null ? undefined : numbers.get(card.parentCardId);
    parentOf[i] = parent ?? -1;
    if (parent !== undefined) childCount[parent]!++;
    if (card.isGroup) anyGroup = true;
  }
  const activeGroup = (i: number) => scope[i]!.isGroup && !scope[i]!.collapsed && childCount[i]! > 0;
  // Only a group draws a frame, so without one no index of children by id
  // is needed.
  const scopeKids = anyGroup ? childrenIndex(scope) : undefined;
  const owners = scopeKids ? frameOwners(scope, scopeKids, numbers) : new Map<string, string>();

  const items = numberedItems(ids);
  for (let i = 0; i < count; i++) {
    const card = scope[i]!;
    items.parents[i] = parentOf[i]!;
    items.sortOrders[i] = card.sortOrder;
    items.collapsed[i] = card.collapsed ? 1 : 0;
    if (card.posX !== null && card.posY !== null) {
      items.hasManual[i] = 1;
      items.manualX[i] = card.posX;
      items.manualY[i] = card.posY;
    }
  }
  for (const [id, owner] of owners) items.relativeTo[numbers.get(id)!] = numbers.get(owner)!;
  const { hidden, points, isHidden } = layoutNumbered(items, density);
  const positions = new NumberedPositions(numbers, ids, points);
  const layout: LayoutResult = { positions, hidden };
  const showSources = twoDocumentsAmong(cards);

  // Frames: active groups in scope, visible, with no frame above them.
  const frameIds = new Set<string>();
  const isFrame = new Uint8Array(count);
  if (anyGroup) {
    for (let i = 0; i < count; i++) {
      if (!isHidden[i] && activeGroup(i) && !owners.has(ids[i]!)) {
        frameIds.add(ids[i]!);
        isFrame[i] = 1;
      }
    }
  }
  const frameOf = new Map<string, string>();
  for (const [id, owner] of owners) if (frameIds.has(owner) && !hidden.has(id)) frameOf.set(id, owner);

  // Every drawn node, frame or member, sits where the layout put it (a frame
  // at its stored corner, which the layout takes as its position).
  const absolute = positions;
  const nodes: CanvasNode[] = [];
  const framePosition = (group: Card): Point =>
    group.posX !== null && group.posY !== null ? { x: group.posX, y: group.posY } : (positions.get(group.id) ?? { x: 0, y: 0 });

  // Members in depth-first order, per frame.
  const members = new Map<string, Card[]>();
  for (const frameId of frameIds) {
    const list: Card[] = [];
    const stack = [...(scopeKids!.get(frameId) ?? [])].reverse();
    const seen = new Set<string>([frameId]);
    while (stack.length > 0) {
      const card = stack.pop()!;
      if (seen.has(card.id)) continue;
      seen.add(card.id);
      if (!hidden.has(card.id)) list.push(card);
      const kids = scopeKids!.get(card.id);
      if (kids) for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]!);
    }
    members.set(frameId, list);
  }

  const { tagNames, documentTitles } = input;
  const imagesDir = input.imagesDir ?? null;
  const editingId = input.editingId;
  const dimTag = input.dimTag;
  const before = input.previous?.cardNodes;
  const cardNodes = new Map<string, CardNode>();
  // A frame's member carries its frame's id; a loose card has none at all.
  // A node that draws as the one the model before built is handed on as
  // that object, checked before anything is made: after a deletion at
  // 10,000 cards most nodes are unchanged, and making each anew only to
  // compare it was most of the rebuild.
  const cardNode = (card: Card, i: number, x: number, y: number, parentId?: string): CardNode => {
    const tags = tagNames?.get(card.id) ?? NO_TAGS;
    const hasChildren = childCount[i]! > 0;
    const sourceTitle = showSources && card.documentId !== null ? (documentTitles?.get(card.documentId) ?? null) : null;
    const dimmed = Boolean(dimTag) && !tags.includes(dimTag!);
    const isEditing = card.id === editingId;
    const old = before?.get(card.id);
    if (
      old !== undefined &&
      old.position.x === x &&
      old.position.y === y &&
      old.parentId === parentId &&
      old.width === preset.nodeWidth &&
      old.height === preset.nodeHeight &&
      old.handles === handles &&
      sameData(old.data, card, density, hasChildren, imagesDir, tags, sourceTitle, dimmed, isEditing)
    ) {
      cardNodes.set(card.id, old);
      return old;
    }
    const node: CardNode = {
      id: card.id,
      type: "card",
      position: { x, y },
      ...(parentId === undefined ? {} : { parentId }),
      width: preset.nodeWidth,
      height: preset.nodeHeight,
      measured,
      handles,
      selected: false,
      data: { card, density, hasChildren, imagesDir, tagNames: tags, sourceTitle, dimmed, isEditing },
    };
    cardNodes.set(card.id, node);
    return node;
  };

  for (let i = 0; i < count; i++) {
    const card = scope[i]!;
    if (isHidden[i] || (anyGroup && frameOf.has(card.id))) continue;
    if (isFrame[i]) {
      const origin = framePosition(card);
      const list = members.get(card.id)!;
      let maxX = 0;
      let maxY = 0;
      const memberNodes: CardNode[] = [];
      for (const member of list) {
        const at = positions.get(member.id) ?? origin;
        const x = at.x - origin.x;
        const y = at.y - origin.y;
        maxX = Math.max(maxX, x);
        maxY = Math.max(maxY, y);
        memberNodes.push(cardNode(member, numbers.get(member.id)!, x, y, card.id));
      }
      const minWidth = Math.max(FRAME_MIN_WIDTH, maxX + preset.nodeWidth + FRAME_MARGIN);
      const minHeight = Math.max(FRAME_MIN_HEIGHT, maxY + preset.nodeHeight + FRAME_MARGIN);
      const width = Math.max(minWidth, card.frameW ?? 0);
      const height = Math.max(minHeight, card.frameH ?? 0);
      nodes.push({
        id: card.id,
        type: "frame",
        position: origin,
        width,
        height,
        measured: { width, height },
        handles: frameNodeHandles(width, height),
        style: { width, height },
        selected: false,
        data: { card, memberCount: list.length, minWidth, minHeight, width, height },
      });
      for (const node of memberNodes) nodes.push(node);
      continue;
    }
    const at = points[i];
    nodes.push(cardNode(card, i, at?.x ?? 0, at?.y ?? 0));
  }

  const edges: Edge[] = [];
  for (let i = 0; i < count; i++) {
    const parent = parentOf[i]!;
    if (isHidden[i] || parent < 0 || isHidden[parent] || isFrame[parent]) continue;
    edges.push({
      id: treeEdgeId(ids[i]!),
      source: ids[parent]!,
      target: ids[i]!,
      type: "smoothstep",
      style: TREE_EDGE_STYLE,
      interactionWidth: 20,
      data: TREE_EDGE_DATA,
    });
  }
  for (const link of input.links) {
    const from = numbers.get(link.fromCardId);
    const to = numbers.get(link.toCardId);
    if (from === undefined || to === undefined || isHidden[from] || isHidden[to]) continue;
    edges.push({
      id: linkEdgeId(link.fromCardId, link.toCardId),
      source: link.fromCardId,
      target: link.toCardId,
      style: LINK_EDGE_STYLE,
      interactionWidth: 20,
      ...(link.label !== null ? { label: link.label } : {}),
      labelStyle: { fill: "var(--muted-foreground)", fontSize: 10 },
      labelBgStyle: { fill: "var(--card)" },
      data: { kind: "link", link },
    });
  }
  return { nodes, edges, layout, absolute, frameOf, scope, cardNodes };
}

/** Whether a node's data draws as these values would. */
function sameData(
  data: CardNodeData,
  card: Card,
  density: CanvasDensity,
  hasChildren: boolean,
  imagesDir: string | null,
  tagNames: string[],
  sourceTitle: string | null,
  dimmed: boolean,
  isEditing: boolean,
): boolean {
  return (
    data.card === card &&
    data.density === density &&
    data.hasChildren === hasChildren &&
    data.imagesDir === imagesDir &&
    data.tagNames === tagNames &&
    data.sourceTitle === sourceTitle &&
    data.dimmed === dimmed &&
    data.isEditing === isEditing
  );
}
