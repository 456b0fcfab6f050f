// Every change the canvas makes to the notebook's cards: quick creation,
// the "New card" dialog's card and the inline editor's commits, deletion of
// cards, groups and edges, tree moves (indent, outdent, up, down, detach),
// links, grouping, alignment, frames and collapse. Undoable changes go
// through the history; the rest are sent directly. Failures reach the user
// as notices.
import { toast } from "sonner";
import type { Edge } from "@xyflow/react";
import { inlineCommitPlan, type CardWrites, type CommitIntent } from "../cards";
import { rejectionText } from "../ipc/notices";
import type { CanvasDensity, Card, CardLink, CardPlacementInput } from "../ipc/records";
import { alignBoxes, ALIGN_LABELS, type AlignAction, type Box } from "./align";
import { descendantsOf } from "../cards/card_tree";
import type { CanvasModel, FrameNode } from "./canvas_model";
import {
  addLinkStep,
  createCardStep,
  deleteCardStep,
  groupActiveStep,
  placementOf,
  positionStep,
  relabelLinkStep,
  removeLinkStep,
  reparentStep,
  storedPosition,
  type Guard,
  type Placement,
} from "./canvas_steps";
import { DENSITIES, FRAME_HEADER, FRAME_MARGIN } from "./density";
import { dropOutcome, type DragSubject, type DropTargetInfo } from "./drag_rules";
import { settledFrameBox } from "./frame_resize";
import type { Point } from "./layout";
import { moveAmongSiblings, nextSortOrder } from "./sort_order";
import { linkLabelStep } from "./titles";
import type { HistoryStep } from "./history";
import type { CanvasHistory } from "./use_canvas_history";

export interface OperationsContext {
  notebookId: string;
  cards: readonly Card[];
  /** The cards by id and by parent, built once per card list by the caller
   * (the operations are rebuilt on every render, drag frames included). */
  byId: ReadonlyMap<string, Card>;
  kids: ReadonlyMap<string, Card[]>;
  links: readonly CardLink[];
  model: CanvasModel;
  density: CanvasDensity;
  writes: CardWrites;
  history: CanvasHistory;
  selectedId: string | null;
  focusedId: string | null;
  pending: Set<string>;
  /** Selects a card as the canvas itself did (no camera move). */
  selectOnCanvas: (id: string | null) => void;
  setFocus: (id: string | null) => void;
  setEditing: (id: string | null) => void;
  /** Redraws pending and editing state after the pending set changed. */
  refresh: () => void;
}

export interface DraggedNode {
  id: string;
  /** As React Flow holds it: relative to the frame for a member. */
  position: Point;
  absolute: Point;
}

const showError = (error: unknown) => toast.error(rejectionText(error));

export function canvasOperations(ctx: OperationsContext) {
  const { writes, history, cards, byId, kids } = ctx;
  const siblingsOf = (parentId: string | null) =>
    parentId === null ? cards.filter((card) => card.parentCardId === null || !byId.has(card.parentCardId)) : (kids.get(parentId) ?? []);
  const nextUnder = (parentId: string | null, excluding?: string) =>
    nextSortOrder(siblingsOf(parentId).filter((card) => card.id !== excluding));

  /** Clears the selection and focus a step removes, and restores them. */
  const guardFor = (ids: Set<string>): Guard | undefined => {
    const selected = ctx.selectedId !== null && ids.has(ctx.selectedId) ? ctx.selectedId : null;
    const focused = ctx.focusedId !== null && ids.has(ctx.focusedId) ? ctx.focusedId : null;
    if (selected === null && focused === null) return undefined;
    return {
      before: () => {
        if (selected !== null) ctx.selectOnCanvas(null);
        if (focused !== null) ctx.setFocus(null);
      },
      restore: () => {
        if (selected !== null) ctx.selectOnCanvas(selected);
        if (focused !== null) ctx.setFocus(focused);
      },
    };
  };

  async function quickCreate(parentId: string | null) {
    let createdId: string | null = null;
    try {
      const created = await writes.createExcerpt({ displayTitle: "", color: "blue" });
      createdId = created.id;
      if (parentId !== null) {
        await writes.reparentCard({ id: created.id, parentCardId: parentId, sortOrder: nextUnder(parentId), x: null, y: null });
      }
      ctx.pending.add(created.id);
      ctx.selectOnCanvas(created.id);
      ctx.setEditing(created.id);
    } catch (error) {
      if (createdId !== null) await writes.deleteCard(createdId).catch(() => {});
      showError(error);
    }
  }

  /** A card titled in the "New card" dialog, at the root or under
   * `parentId`, undoable at once; answers whether it was made. */
  async function createTitled(title: string, parentId: string | null) {
    let createdId: string | null = null;
    try {
      const created = await writes.createExcerpt({ displayTitle: title.trim(), color: "blue" });
      createdId = created.id;
      if (parentId !== null) {
        await writes.reparentCard({ id: created.id, parentCardId: parentId, sortOrder: nextUnder(parentId), x: null, y: null });
      }
      if (!history.recordApplied(createCardStep(writes, created.id))) {
        toast.error("Could not add card creation to canvas history");
      }
      return true;
    } catch (error) {
      if (createdId !== null) await writes.deleteCard(createdId).catch(() => {});
      toast.error("Could not create card: " + rejectionText(error));
      return false;
    }
  }

  function outdentStep(card: Card) {
    const parent = card.parentCardId !== null ? byId.get(card.parentCardId) : undefined;
    if (!parent) return null;
    const grandparent = parent.parentCardId !== null && byId.has(parent.parentCardId) ? parent.parentCardId : null;
    return reparentStep(writes, "Outdent card", [
      { id: card.id, from: placementOf(card), to: { parentCardId: grandparent, sortOrder: nextUnder(grandparent, card.id), x: card.posX, y: card.posY } },
    ]);
  }

  async function commitEdit(card: Card, title: string, intent: CommitIntent) {
    const plan = inlineCommitPlan(card, title, intent, ctx.pending.has(card.id));
    if (plan.kind === "discard") {
      ctx.pending.delete(card.id);
      ctx.setEditing(null);
      if (ctx.selectedId === card.id) ctx.selectOnCanvas(null);
      await writes.deleteCard(card.id).catch(showError);
      return;
    }
    ctx.pending.delete(card.id);
    try {
      if (plan.saveTitle !== null) await writes.updateCard({ id: card.id, displayTitle: plan.saveTitle });
      if (plan.recordCreation && !history.recordApplied(createCardStep(writes, card.id))) {
        toast.error("Could not add card creation to canvas history");
      }
    } catch (error) {
      if (plan.recordCreation) ctx.pending.add(card.id);
      ctx.refresh();
      showError(error);
      return;
    }
    switch (plan.intent) {
      case "sibling":
        await quickCreate(card.parentCardId !== null && byId.has(card.parentCardId) ? card.parentCardId : null);
        break;
      case "child":
        await quickCreate(card.id);
        break;
      case "outdent":
        await history.execute(outdentStep(card));
        break;
      case "none":
        ctx.setEditing(null);
        break;
    }
  }

  const asInput = (id: string, placement: Placement): CardPlacementInput => ({ id, ...placement });

  function deleteGroupStep(group: Card) {
    const all = descendantsOf(group.id, kids);
    const off = all.map((card) => {
      const at = ctx.model.absolute.get(card.id) ?? storedPosition(card) ?? { x: 0, y: 0 };
      const parentCardId = card.parentCardId === group.id ? group.parentCardId : card.parentCardId;
      return asInput(card.id, { parentCardId, sortOrder: card.sortOrder, x: at.x, y: at.y });
    });
    const on = all.map((card) => asInput(card.id, placementOf(card)));
    return groupActiveStep(writes, "Delete group", group.id, off, on, guardFor(new Set([group.id])));
  }

  async function deleteCards(ids: string[]) {
    const doomed = new Set(ids);
    const deleteEach = async (execute: (step: HistoryStep | null) => Promise<boolean>) => {
      for (const id of ids) {
        const card = byId.get(id);
        if (!card) continue;
        if (card.parentCardId !== null && doomed.has(card.parentCardId)) continue;
        if (ctx.pending.has(id)) {
          ctx.pending.delete(id);
          if (ctx.selectedId === id) ctx.selectOnCanvas(null);
          ctx.setEditing(null);
          await writes.deleteCard(id).catch(showError);
          continue;
        }
        const step = card.isGroup
          ? deleteGroupStep(card)
          : deleteCardStep(writes, card, (kids.get(id) ?? []).map((k) => k.id), guardFor(new Set([id])));
        await execute(step);
      }
    };
    // Each deletion is its own step; the card list is read again once, after
    // the last (the cards and children above are those of this render), and
    // the history tells the canvas of its state at the start and the end
    // only, not twice per card.
    if (ids.length > 1) await writes.batch(() => history.series(deleteEach));
    else await deleteEach(history.execute);
  }

  function detachStep(card: Card) {
    const at = ctx.model.absolute.get(card.id) ?? storedPosition(card) ?? { x: 0, y: 0 };
    return reparentStep(writes, "Detach card", [
      { id: card.id, from: placementOf(card), to: { parentCardId: null, sortOrder: nextUnder(null, card.id), x: at.x, y: at.y } },
    ]);
  }

  async function deleteEdges(edges: Edge[]) {
    const linkEdges = edges.filter((edge) => edge.id.startsWith("link:"));
    if (linkEdges.length === 1) {
      const link = ctx.links.find((l) => l.fromCardId === linkEdges[0]!.source && l.toCardId === linkEdges[0]!.target);
      await history.execute(removeLinkStep(writes, linkEdges[0]!.source, linkEdges[0]!.target, link?.label ?? null));
    } else {
      await Promise.all(linkEdges.map((edge) => writes.removeLink(edge.source, edge.target))).catch(showError);
    }
    for (const edge of edges.filter((e) => e.id.startsWith("tree:"))) {
      const card = byId.get(edge.target);
      if (card) await history.execute(detachStep(card));
    }
  }

  function connect(fromId: string, toId: string, asLink: boolean) {
    if (fromId === toId) return;
    if (asLink) return void history.execute(addLinkStep(writes, fromId, toId));
    const card = byId.get(toId);
    if (!card) return;
    // The card keeps its place on the plane, expressed in its new parent's frame.
    const frame = ctx.model.frameOf.get(fromId) ?? (ctx.model.nodes.some((n) => n.id === fromId && n.type === "frame") ? fromId : null);
    let x: number | null = null;
    let y: number | null = null;
    if (storedPosition(card)) {
      const at = ctx.model.absolute.get(card.id) ?? storedPosition(card)!;
      const origin = frame !== null ? ctx.model.absolute.get(frame) : undefined;
      x = at.x - (origin?.x ?? 0);
      y = at.y - (origin?.y ?? 0);
    }
    void history.execute(
      reparentStep(writes, "Reparent card", [{ id: toId, from: placementOf(card), to: { parentCardId: fromId, sortOrder: nextUnder(fromId, toId), x, y } }]),
    );
  }

  function relabel(link: CardLink, typed: string) {
    const change = linkLabelStep(link.label, typed);
    if (!change) return Promise.resolve(true);
    return history.execute(relabelLinkStep(writes, change.label, link.fromCardId, link.toCardId, link.label, change.next));
  }

  function moveInTree(card: Card, how: "up" | "down" | "indent" | "outdent") {
    if (how === "outdent") return history.execute(outdentStep(card));
    const parentId = card.parentCardId !== null && byId.has(card.parentCardId) ? card.parentCardId : null;
    const siblings = siblingsOf(parentId);
    if (how === "indent") {
      const ordered = [...siblings].sort((a, b) => a.sortOrder - b.sortOrder || a.createdAt - b.createdAt || (a.id < b.id ? -1 : 1));
      const index = ordered.findIndex((s) => s.id === card.id);
      const previous = index > 0 ? ordered[index - 1] : undefined;
      if (!previous) return Promise.resolve(false);
      return history.execute(
        reparentStep(writes, "Indent card", [{ id: card.id, from: placementOf(card), to: { parentCardId: previous.id, sortOrder: nextUnder(previous.id), x: null, y: null } }]),
      );
    }
    const changes = moveAmongSiblings(siblings, card.id, how).map((change) => {
      const sibling = byId.get(change.id)!;
      return { id: change.id, from: placementOf(sibling), to: { ...placementOf(sibling), sortOrder: change.to } };
    });
    return history.execute(reparentStep(writes, how === "up" ? "Move card up" : "Move card down", changes));
  }

  function removeFromGroup(card: Card) {
    const frameId = ctx.model.frameOf.get(card.id) ?? card.parentCardId;
    const frame = ctx.model.nodes.find((n) => n.id === frameId);
    const at = ctx.model.absolute.get(card.id) ?? { x: 0, y: 0 };
    const x = frame ? (ctx.model.absolute.get(frame.id)?.x ?? 0) + (frame.width ?? 0) + DENSITIES[ctx.density].gapX : at.x;
    ctx.setFocus(null);
    return history.execute(
      reparentStep(writes, "Remove from group", [{ id: card.id, from: placementOf(card), to: { parentCardId: null, sortOrder: nextUnder(null, card.id), x, y: at.y } }]),
    );
  }

  async function group(ids: string[], boxes: Map<string, Point>, title: string) {
    const selected = new Set(ids);
    const points = ids.map((id) => boxes.get(id) ?? { x: 0, y: 0 });
    const cornerX = Math.min(...points.map((p) => p.x)) - FRAME_MARGIN;
    const cornerY = Math.min(...points.map((p) => p.y)) - FRAME_MARGIN - FRAME_HEADER;
    const ancestorSelected = (card: Card) => {
      const seen = new Set<string>();
      for (let p = card.parentCardId; p !== null && !seen.has(p); p = byId.get(p)?.parentCardId ?? null) {
        if (selected.has(p)) return true;
        seen.add(p);
      }
      return false;
    };
    const members: CardPlacementInput[] = [];
    const before: CardPlacementInput[] = [];
    ids.forEach((id, index) => {
      const card = byId.get(id);
      if (!card) return;
      const at = boxes.get(id) ?? { x: 0, y: 0 };
      const attach = !ancestorSelected(card);
      members.push({
        id,
        parentCardId: card.parentCardId,
        sortOrder: attach ? index + 1 : card.sortOrder,
        x: at.x - cornerX,
        y: at.y - cornerY,
        attachToGroup: attach,
      });
      before.push(asInput(id, placementOf(card)));
    });
    let created: Card;
    try {
      created = await writes.createGroup(title.trim(), cornerX, cornerY, members);
    } catch (error) {
      toast.error("Could not create group: " + rejectionText(error));
      return false;
    }
    const on = members.map(({ attachToGroup, ...m }) => (attachToGroup ? { ...m, parentCardId: created.id } : m));
    if (!history.recordApplied(groupActiveStep(writes, "Group cards", created.id, before, on))) {
      toast.error("Could not add grouping to canvas history");
    }
    ctx.selectOnCanvas(created.id);
    return true;
  }

  function align(boxes: Box[], action: AlignAction) {
    const moved = alignBoxes(boxes, action);
    if (moved.length === 0) {
      toast("Those cards are already aligned");
      return;
    }
    void history.execute(
      positionStep(
        writes,
        ALIGN_LABELS[action],
        moved.map((m) => ({ id: m.id, from: storedPosition(byId.get(m.id)!), to: m.to })),
      ),
    );
  }

  /** Carries out a drop of dragged nodes (positions as React Flow holds
   * them: relative to their frame for members). */
  function drop(dragged: DraggedNode[], subject: DragSubject, target: DropTargetInfo | null, onMoved: () => void) {
    const outcome = dropOutcome(subject, target);
    const first = dragged[0];
    if (!first) return;
    const card = byId.get(first.id);
    const moveTo = (label: string, list: DraggedNode[]) =>
      history.execute(
        positionStep(
          writes,
          label,
          list.flatMap((node) => {
            const c = byId.get(node.id);
            return c ? [{ id: node.id, from: storedPosition(c), to: node.position }] : [];
          }),
          onMoved,
        ),
      );
    switch (outcome.kind) {
      case "move-many":
        return moveTo("Move " + dragged.length + " cards", dragged);
      case "move-group":
        return moveTo("Move group", [first]);
      case "reposition":
      case "pin":
        return moveTo("Move card", [first]);
      case "out-of-group":
        if (!card) return;
        return history.execute(
          reparentStep(writes, "Move out of group", [
            { id: card.id, from: placementOf(card), to: { parentCardId: null, sortOrder: nextUnder(null, card.id), x: first.absolute.x, y: first.absolute.y } },
          ], onMoved),
        );
      case "reparent": {
        if (!card) return;
        const origin = outcome.target.frameId !== null ? ctx.model.absolute.get(outcome.target.frameId) : undefined;
        const to: Placement = {
          parentCardId: outcome.target.id,
          sortOrder: nextUnder(outcome.target.id, card.id),
          x: origin ? first.absolute.x - origin.x : null,
          y: origin ? first.absolute.y - origin.y : null,
        };
        return history.execute(reparentStep(writes, "Reparent card", [{ id: card.id, from: placementOf(card), to }], onMoved));
      }
    }
  }

  const direct = (run: () => Promise<unknown>) => void run().catch(showError);

  /** Stores the size and corner a resize gave a frame, never less than the
   * least size the frame is drawn at. A card no longer drawn as a frame has
   * nothing to resize. */
  const resizeFrame = (card: Card, w: number, h: number, x: number, y: number) => {
    const frame = ctx.model.nodes.find((node): node is FrameNode => node.id === card.id && node.type === "frame");
    if (!frame) return;
    const { data, position } = frame;
    const box = settledFrameBox(
      { x: position.x, y: position.y, width: data.width, height: data.height },
      { x, y, width: w, height: h },
      { width: data.minWidth, height: data.minHeight },
    );
    direct(() => Promise.all([writes.setFrameSize(card.id, box.width, box.height), writes.setCardPosition(card.id, box.x, box.y)]));
  };

  return {
    quickCreate,
    createTitled,
    commitEdit,
    deleteCards,
    deleteEdges,
    connect,
    relabel,
    moveInTree,
    removeFromGroup,
    group,
    align,
    drop,
    nextUnder,
    toggleCollapse: (card: Card) => direct(() => writes.setCollapsed(card.id, !card.collapsed)),
    resizeFrame,
    fitFrame: (card: Card) => direct(() => writes.setFrameSize(card.id, null, null)),
    setInbox: (card: Card, inInbox: boolean) =>
      void writes.updateCard({ id: card.id, inInbox }).catch((error) => toast.error("Could not update Inbox: " + rejectionText(error))),
  };
}

export type CanvasOperations = ReturnType<typeof canvasOperations>;
