// A card's whole text in a popover at a point: image, title, the note
// rendered, the excerpt with its line breaks, tags and source, with "Open
// source" and "Edit" below.
import type { Card } from "../ipc/records";
import { convertFileSrc } from "../ipc/runtime";
import { Button } from "../ui/button";
import type { ScreenPoint } from "../lib/screen_point";
import { markerColor } from "./markers";
import { MarkdownNote } from "./MarkdownNote";
import { PointPopover } from "./PointPopover";
import { TagChips } from "./TagChips";

export interface PeekPopoverProps {
  card: Card;
  imagesDir: string | null;
  tagNames: readonly string[];
  sourceTitle: string | null;
  point: ScreenPoint;
  onOpenSource: (card: Card) => void;
  onEdit: (card: Card) => void;
  onClose: () => void;
}

export function PeekPopover({ card, imagesDir, tagNames, sourceTitle, point, onOpenSource, onEdit, onClose }: PeekPopoverProps) {
  const title = card.displayTitle?.trim() ?? "";
  const hasNote = Boolean(card.noteMd?.trim());
  const excerpt = card.excerptText?.trim() ? card.excerptText : null;
  const image = card.excerptImage && imagesDir ? convertFileSrc(imagesDir + "/" + card.excerptImage) : null;
  const empty = !title && !hasNote && !excerpt && !card.excerptImage;
  return (
    <PointPopover
      point={point}
      label="Card text"
      className="flex flex-col border-l-[3px]"
      style={{ width: "min(380px, calc(100vw - 32px))", borderLeftColor: markerColor(card.color) }}
      onClose={onClose}
    >
      <div className="flex flex-col gap-2 overflow-y-auto p-3 text-sm" style={{ maxHeight: "min(60vh, 32rem)" }}>
        {image && <img src={image} alt="Area excerpt" className="max-w-full rounded" />}
        {title && <p className="font-semibold">{title}</p>}
        {hasNote && <MarkdownNote source={card.noteMd} />}
        {excerpt && <p className="font-serif whitespace-pre-wrap text-muted-foreground">{excerpt}</p>}
        {tagNames.length > 0 && <TagChips names={tagNames} />}
        {sourceTitle && <p className="text-xs text-muted-foreground">{sourceTitle}</p>}
        {empty && <p className="text-muted-foreground italic">This card has no text yet.</p>}
      </div>
      <div className="flex justify-end gap-2 border-t border-border p-2">
        {card.documentId && (
          <Button size="xs" variant="outline" title="Double-clicking a card goes straight here" onClick={() => onOpenSource(card)}>
            Open source
          </Button>
        )}
        <Button size="xs" variant="outline" onClick={() => onEdit(card)}>
          Edit
        </Button>
      </div>
    </PointPopover>
  );
}
