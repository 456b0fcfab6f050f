// What the canvas shows over the map, one thing at a time: a node's or an
// edge's context menu, a card's full text or its editor at the pointer, and
// the dialogs for a new card, grouping, a link's label and tidying.
import type { Edge } from "@xyflow/react";
import type { Dispatch, SetStateAction } from "react";
import { toast } from "sonner";
import { CardEditPopover, PeekPopover, type CardWrites } from "../cards";
import type { ScreenPoint } from "../lib/screen_point";
import { rejectionText } from "../ipc";
import type { Card, CardLink } from "../ipc/records";
import { ConfirmDialog } from "../ui/confirm_dialog";
import { TextDialog } from "../ui/text_dialog";
import { EdgeMenu, NodeMenu, type MenuPoint } from "./CanvasMenus";
import type { Point } from "./layout";
import type { CanvasOperations } from "./use_canvas_operations";

export type CanvasOverlay =
  | { kind: "none" }
  | { kind: "node-menu"; card: Card; point: MenuPoint }
  | { kind: "edge-menu"; edge: Edge; point: MenuPoint }
  | { kind: "peek"; card: Card; point: ScreenPoint }
  | { kind: "edit"; card: Card; point: ScreenPoint }
  | { kind: "new-card" }
  | { kind: "group" }
  | { kind: "link-label"; link: CardLink }
  | { kind: "tidy" };

export const NO_OVERLAY: CanvasOverlay = { kind: "none" };

/** Whether the overlay takes the keyboard from the map (a dialog or a
 * popover; a context menu leaves the tree keys to the map). */
export function overlayHoldsKeys(overlay: CanvasOverlay): boolean {
  return overlay.kind !== "none" && overlay.kind !== "node-menu" && overlay.kind !== "edge-menu";
}

/** Closes the overlay if it is a context menu; a dialog or popover stays. */
export const closeMenus = (current: CanvasOverlay): CanvasOverlay =>
  current.kind === "node-menu" || current.kind === "edge-menu" ? NO_OVERLAY : current;

export interface CanvasOverlaysProps {
  overlay: CanvasOverlay;
  setOverlay: Dispatch<SetStateAction<CanvasOverlay>>;
  notebookId: string;
  byId: ReadonlyMap<string, Card>;
  links: readonly CardLink[];
  imagesDir: string | null;
  tagNames: ReadonlyMap<string, string[]>;
  documentTitles: ReadonlyMap<string, string>;
  writes: CardWrites;
  ops: CanvasOperations;
  /** The selected card: a new card goes under it. */
  selectedCard: Card | undefined;
  /** The focused branch, whose positions alone a tidy resets. */
  focus: string | null;
  /** The selected cards a group would hold, and where they are drawn. */
  groupCards: string[];
  groupBoxes: () => Map<string, Point>;
  onFocusBranch: (id: string) => void;
  onOpenSource: (card: Card) => void;
  onCentreOn: (id: string) => void;
  onTidied: () => void;
}

export function CanvasOverlays(props: CanvasOverlaysProps) {
  const { overlay, setOverlay, byId, ops, writes, selectedCard, focus } = props;
  // A close from an overlay that has already given way to the next one (a
  // menu item that opens a popover, then the menu's own close) keeps the next.
  const close = () => setOverlay((current) => (current === overlay ? NO_OVERLAY : current));
  const closeDialog = (kind: CanvasOverlay["kind"]) => (open: boolean) => {
    if (!open) setOverlay((current) => (current.kind === kind ? NO_OVERLAY : current));
  };
  const edgeLink = (edge: Edge) => props.links.find((l) => l.fromCardId === edge.source && l.toCardId === edge.target) ?? null;
  const menuCard = overlay.kind === "node-menu" ? overlay.card : null;
  const labelLink = overlay.kind === "link-label" ? overlay.link : null;
  return (
    <>
      {overlay.kind === "node-menu" && menuCard && (
        <NodeMenu
          card={menuCard}
          point={overlay.point}
          inGroup={menuCard.parentCardId !== null && Boolean(byId.get(menuCard.parentCardId)?.isGroup)}
          onClose={close}
          onPeek={() => setOverlay({ kind: "peek", card: menuCard, point: overlay.point })}
          onEdit={() => setOverlay({ kind: "edit", card: menuCard, point: overlay.point })}
          onNewChild={() => void ops.quickCreate(menuCard.id)}
          onFocus={() => props.onFocusBranch(menuCard.id)}
          onFit={() => ops.fitFrame(menuCard)}
          onOpenSource={() => props.onOpenSource(menuCard)}
          onRemoveFromGroup={() => void ops.removeFromGroup(menuCard).then((done) => done && props.onCentreOn(menuCard.id))}
          onInbox={(inInbox) => ops.setInbox(menuCard, inInbox)}
          onDelete={() => void ops.deleteCards([menuCard.id])}
        />
      )}
      {overlay.kind === "edge-menu" && (
        <EdgeMenu
          point={overlay.point}
          link={edgeLink(overlay.edge)}
          from={byId.get(overlay.edge.source)}
          to={byId.get(overlay.edge.target)}
          onClose={close}
          onEditLabel={() => {
            const link = edgeLink(overlay.edge);
            if (link) setOverlay({ kind: "link-label", link });
          }}
          onRemove={() => void ops.deleteEdges([overlay.edge])}
        />
      )}
      {overlay.kind === "peek" && (
        <PeekPopover
          card={overlay.card}
          imagesDir={props.imagesDir}
          tagNames={props.tagNames.get(overlay.card.id) ?? []}
          sourceTitle={overlay.card.documentId !== null ? (props.documentTitles.get(overlay.card.documentId) ?? null) : null}
          point={overlay.point}
          onOpenSource={(card) => {
            close();
            props.onOpenSource(card);
          }}
          onEdit={(card) => setOverlay({ kind: "edit", card, point: overlay.point })}
          onClose={close}
        />
      )}
      {overlay.kind === "edit" && (
        <CardEditPopover
          card={overlay.card}
          notebookId={props.notebookId}
          point={overlay.point}
          onSave={(patch) => void writes.updateCard({ id: overlay.card.id, ...patch }).catch((error) => toast.error(rejectionText(error)))}
          onDelete={() => {
            const card = overlay.card;
            close();
            void ops.deleteCards([card.id]);
          }}
          onClose={close}
        />
      )}
      <TextDialog
        open={overlay.kind === "new-card"}
        onOpenChange={closeDialog("new-card")}
        title={selectedCard ? "New child card" : "New card"}
        description={
          selectedCard
            ? "Added under the selected card — good for grouping excerpts."
            : "A standalone card at the root level — drag excerpts onto it to group them."
        }
        placeholder="e.g. Chapter 3 — Heuristics"
        submitLabel="Create"
        onSubmit={(text) => ops.createTitled(text, selectedCard?.id ?? null)}
      />
      <TextDialog
        open={overlay.kind === "group"}
        onOpenChange={closeDialog("group")}
        title={"Group " + props.groupCards.length + " cards"}
        description="A new card is created and the selected cards become its children."
        placeholder="Group name, e.g. Heuristics & Biases"
        submitLabel="Group"
        allowEmpty
        onSubmit={(text) => ops.group(props.groupCards, props.groupBoxes(), text)}
      />
      <TextDialog
        open={labelLink !== null}
        onOpenChange={closeDialog("link-label")}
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
        open={overlay.kind === "tidy"}
        onOpenChange={closeDialog("tidy")}
        title={focus !== null ? "Reset branch positions?" : "Reset card positions?"}
        description={
          focus !== null
            ? "Tidy clears manual positions only inside the focused branch. Cards elsewhere in the notebook stay where they are."
            : "Tidy clears every manual card and group position in this notebook and returns the canvas to the automatic tree layout."
        }
        confirmLabel="Reset positions"
        destructive
        onConfirm={() => {
          closeDialog("tidy")(false);
          void writes
            .tidy(focus)
            .then(() => props.onTidied())
            .catch((error) => toast.error(rejectionText(error)));
        }}
      />
    </>
  );
}
