// The card module: everything a screen needs to read, name, show and change
// a card. Import from here. The map's own node components and their sizes
// (CardNode.tsx, GroupFrameNode.tsx, node_sizes.ts) are imported from their
// files by the canvas alone: they need React Flow, which every screen that
// imports this module would otherwise load too, the readers among them.
export { cardTitle, parseAnchor, anchorPage, anchorLabel, clipText, nextSelection, type ExcerptAnchor } from "./card_text";
export { MARKER_COLORS, isMarkerColor, markerColor, highlightColor, type MarkerColor } from "./markers";
export {
  parseMarkdownBlocks,
  parseInlineSpans,
  plainInline,
  markdownPreview,
  MarkdownStream,
  type MarkdownBlock,
  type BlockStats,
  type InlineSpan,
} from "./markdown";
export { cardWrites, useCardWrites, type CardWrites, type CardPatch, type NewExcerpt } from "./card_writes";
export { patchCardInCache } from "../ipc/writes";
export type { CommitIntent } from "./CardNode";
export { cardNodeContent, type CardNodeContent } from "./card_node_content";
export { TagChips } from "./TagChips";
export { MarkdownNote, MarkdownBlocks, type Decorate, type RunKind } from "./MarkdownNote";
export { GrowingNote, noteParts, READ_SLICE, type NotePart, type GrowingNoteView } from "./note_parts";
export { CardEditPopover, editPatch, type CardEditPatch, type CardEditPopoverProps } from "./CardEditPopover";
export { PeekPopover, type PeekPopoverProps } from "./PeekPopover";
export { TagFilterMenu, type TagFilterMenuProps } from "./TagFilterMenu";
export { tagCounts, type TagCount } from "./tag_counts";
export { InboxMenu, inboxCards, type InboxMenuProps } from "./InboxMenu";
export { inlineCommitPlan, hasContent, type InlineCommitPlan } from "./inline_commit";
