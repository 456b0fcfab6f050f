// The canvas's context menus, opened at the pointer: the node menu (text,
// editing, focus, frames, source, group membership, inbox, delete) and the
// edge menu (a link's label and removal, or detaching a tree edge).
import type { ReactNode } from "react";
import { cardTitle } from "../cards";
import type { Card, CardLink } from "../ipc/records";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger } from "../ui/menu";

export interface MenuPoint {
  x: number;
  y: number;
}

function PointMenu({ point, onClose, children }: { point: MenuPoint; onClose: () => void; children: ReactNode }) {
  return (
    <DropdownMenu open onOpenChange={(open) => !open && onClose()} modal={false}>
      <DropdownMenuTrigger asChild>
        <span aria-hidden className="pointer-events-none fixed size-0" style={{ left: point.x, top: point.y }} />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="w-56">
        {children}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export interface NodeMenuProps {
  card: Card;
  point: MenuPoint;
  inGroup: boolean;
  onClose: () => void;
  onPeek: () => void;
  onEdit: () => void;
  onNewChild: () => void;
  onFocus: () => void;
  onFit: () => void;
  onOpenSource: () => void;
  onRemoveFromGroup: () => void;
  onInbox: (inInbox: boolean) => void;
  onDelete: () => void;
}

export function NodeMenu(props: NodeMenuProps) {
  const { card } = props;
  return (
    <PointMenu point={props.point} onClose={props.onClose}>
      {!card.isGroup && <DropdownMenuItem onSelect={props.onPeek}>Show full text</DropdownMenuItem>}
      <DropdownMenuItem onSelect={props.onEdit}>Edit card, tags…</DropdownMenuItem>
      <DropdownMenuItem onSelect={props.onNewChild}>New child card</DropdownMenuItem>
      <DropdownMenuItem onSelect={props.onFocus}>{card.isGroup ? "Open group" : "Focus branch"}</DropdownMenuItem>
      {card.isGroup && card.frameW !== null && <DropdownMenuItem onSelect={props.onFit}>Fit to content</DropdownMenuItem>}
      {card.documentId !== null && <DropdownMenuItem onSelect={props.onOpenSource}>Open source</DropdownMenuItem>}
      {props.inGroup && <DropdownMenuItem onSelect={props.onRemoveFromGroup}>Remove from group</DropdownMenuItem>}
      {!card.isGroup && (
        <DropdownMenuItem onSelect={() => props.onInbox(!card.inInbox)}>{card.inInbox ? "Mark organized" : "Move to Inbox"}</DropdownMenuItem>
      )}
      <DropdownMenuSeparator />
      <DropdownMenuItem variant="destructive" onSelect={props.onDelete}>
        {card.isGroup ? "Delete group" : "Delete card"}
      </DropdownMenuItem>
    </PointMenu>
  );
}

export interface EdgeMenuProps {
  point: MenuPoint;
  /** The link, or null for a tree edge. */
  link: CardLink | null;
  from: Card | undefined;
  to: Card | undefined;
  onClose: () => void;
  onEditLabel: () => void;
  onRemove: () => void;
}

export function EdgeMenu(props: EdgeMenuProps) {
  if (!props.link) {
    return (
      <PointMenu point={props.point} onClose={props.onClose}>
        <DropdownMenuItem onSelect={props.onRemove}>Detach from parent</DropdownMenuItem>
      </PointMenu>
    );
  }
  return (
    <PointMenu point={props.point} onClose={props.onClose}>
      <DropdownMenuLabel>Associative link</DropdownMenuLabel>
      <p className="px-2 text-sm">
        {cardTitle(props.from)} → {cardTitle(props.to)}
      </p>
      <p className="px-2 pb-1 text-xs text-muted-foreground">{props.link.label ?? "Unlabeled association"}</p>
      <DropdownMenuSeparator />
      <DropdownMenuItem onSelect={props.onEditLabel}>Edit label</DropdownMenuItem>
      <DropdownMenuItem variant="destructive" onSelect={props.onRemove}>
        Remove link
      </DropdownMenuItem>
    </PointMenu>
  );
}
