// The card editor: title, note, tags, the review switch, the marker colour
// and delete, in a popover at a point. Title and note are saved when their
// field loses focus and when the popover closes, and only what changed since
// the last save is sent; tags and the review switch are stored at once.
import { useQuery } from "@tanstack/react-query";
import { Trash2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { notifyCouldNot } from "../ipc/notices";
import { queries } from "../ipc/queries";
import type { Card } from "../ipc/records";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { useCardWrites } from "./card_writes";
import type { ScreenPoint } from "../lib/screen_point";
import { TITLE_MAX_LENGTH } from "./card_text";
import { MARKER_COLORS, markerColor } from "./markers";
import { PointPopover } from "./PointPopover";

export interface CardEditPatch {
  displayTitle?: string;
  noteMd?: string;
  color?: string;
}

export interface CardEditPopoverProps {
  card: Card;
  notebookId: string;
  point: ScreenPoint;
  onSave: (patch: CardEditPatch) => void;
  onDelete: () => void;
  onClose: () => void;
}

/** The fields that differ from the last saved pair; empty when none. */
export function editPatch(saved: { title: string; note: string }, typed: { title: string; note: string }): CardEditPatch {
  const patch: CardEditPatch = {};
  if (typed.title !== saved.title) patch.displayTitle = typed.title;
  if (typed.note !== saved.note) patch.noteMd = typed.note;
  return patch;
}

export function CardEditPopover({ card, notebookId, point, onSave, onDelete, onClose }: CardEditPopoverProps) {
  const [title, setTitle] = useState(card.displayTitle ?? "");
  const [note, setNote] = useState(card.noteMd ?? "");
  const saved = useRef({ title: card.displayTitle ?? "", note: card.noteMd ?? "" });
  const noteField = useRef<HTMLTextAreaElement>(null);
  // The chosen colour shows at once, before the card comes back saved.
  const [color, setColor] = useState(card.color);
  useEffect(() => setColor(card.color), [card.color]);

  const save = () => {
    const typed = { title, note };
    const patch = editPatch(saved.current, typed);
    if (Object.keys(patch).length === 0) return;
    saved.current = typed;
    onSave(patch);
  };
  const close = () => {
    save();
    onClose();
  };

  return (
    <PointPopover
      point={point}
      label="Edit card"
      className="flex w-[300px] flex-col gap-2.5 p-3"
      onClose={close}
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        noteField.current?.focus();
      }}
    >
      <input
        aria-label="Card title"
        value={title}
        maxLength={TITLE_MAX_LENGTH}
        placeholder="Card title (optional)"
        className="h-8 rounded-md border border-input bg-background px-2 text-sm font-semibold outline-none focus-visible:border-ring"
        onChange={(event) => setTitle(event.target.value)}
        onBlur={save}
      />
      {card.excerptText && (
        <p
          className="max-h-32 overflow-y-auto border-l-[3px] pl-2 font-serif text-xs whitespace-pre-wrap text-muted-foreground"
          style={{ borderLeftColor: markerColor(color) }}
        >
          {card.excerptText}
        </p>
      )}
      <textarea
        ref={noteField}
        aria-label="Note"
        value={note}
        rows={4}
        placeholder="Add a note… (Markdown: **bold**, - list)"
        className="resize-y rounded-md border border-input bg-background px-2 py-1.5 text-sm outline-none focus-visible:border-ring"
        onChange={(event) => setNote(event.target.value)}
        onBlur={save}
      />
      <CardTagsField card={card} notebookId={notebookId} />
      <ReviewSwitch card={card} notebookId={notebookId} />
      <div className="flex items-center gap-2">
        {MARKER_COLORS.map((shown) => (
          <button
            key={shown}
            type="button"
            aria-label={shown + " marker"}
            aria-pressed={shown === color}
            className={cn("size-5 rounded-full border border-black/10", shown === color && "outline-2 outline-offset-2 outline-foreground")}
            style={{ backgroundColor: markerColor(shown) }}
            onClick={() => {
              setColor(shown);
              onSave({ color: shown });
            }}
          />
        ))}
        <Button variant="ghost" size="xs" className="ml-auto text-destructive hover:text-destructive" onClick={onDelete}>
          <Trash2 />
          Delete excerpt
        </Button>
      </div>
    </PointPopover>
  );
}

function CardTagsField({ card, notebookId }: { card: Card; notebookId: string }) {
  const writes = useCardWrites(notebookId);
  const tags = useQuery(queries.tags(notebookId));
  const [typed, setTyped] = useState("");
  const own = (tags.data ?? []).filter((pair) => pair.cardId === card.id);
  return (
    <div className="flex flex-wrap items-center gap-1">
      {own.map((pair) => (
        <span key={pair.tagId} className="inline-flex items-center gap-0.5 rounded bg-muted py-0.5 pr-0.5 pl-1.5 font-mono text-[11px] text-muted-foreground">
          {"#" + pair.name}
          <button
            type="button"
            aria-label={"Remove tag " + pair.name}
            className="rounded p-0.5 hover:bg-accent hover:text-foreground"
            onClick={() => writes.untagCard(card.id, pair.tagId).catch((error: unknown) => notifyCouldNot("remove tag", error))}
          >
            <X className="size-3" />
          </button>
        </span>
      ))}
      <input
        aria-label="Add tag"
        value={typed}
        placeholder="+ tag"
        className="h-6 w-20 min-w-0 flex-1 rounded border border-transparent bg-transparent px-1 font-mono text-[11px] outline-none focus-visible:border-input"
        onChange={(event) => setTyped(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== "Enter" || typed.trim() === "") return;
          event.preventDefault();
          const name = typed;
          setTyped("");
          writes.tagCard(card.id, name).catch((error: unknown) => notifyCouldNot("tag card", error));
        }}
      />
    </div>
  );
}

function ReviewSwitch({ card, notebookId }: { card: Card; notebookId: string }) {
  const writes = useCardWrites(notebookId);
  const state = useQuery(queries.reviewState(card.id));
  const [running, setRunning] = useState(false);
  const suspended = state.data?.suspended;
  const known = suspended !== undefined;
  return (
    <button
      type="button"
      role="switch"
      aria-checked={known ? !suspended : false}
      disabled={!known || running}
      className="flex items-center gap-2 self-start rounded-md text-xs text-muted-foreground disabled:opacity-50"
      onClick={() => {
        setRunning(true);
        writes
          .setReviewSuspended(card.id, !suspended)
          .catch((error: unknown) => notifyCouldNot("update review", error))
          .finally(() => setRunning(false));
      }}
    >
      <span className={cn("relative h-4 w-7 rounded-full transition-colors", known && !suspended ? "bg-primary" : "bg-muted-foreground/30")}>
        <span className={cn("absolute top-0.5 size-3 rounded-full bg-white transition-[left]", known && !suspended ? "left-3.5" : "left-0.5")} />
      </span>
      {suspended ? "Add to review" : "Included in review"}
    </button>
  );
}
