// The node types the canvas registers with React Flow: the card module's
// card node and frame node, fed from node data and the canvas's actions.
import type { NodeProps } from "@xyflow/react";
import { memo } from "react";
import { CardNode } from "../cards/CardNode";
import { GroupFrameNode } from "../cards/GroupFrameNode";
import type { CardNode as CardNodeType, FrameNode } from "./canvas_model";
import { useCanvasActions } from "./canvas_context";

// The flow hands a drawn node new props whenever it measures it again or its
// internal record is renewed, with the same values; the card is drawn again
// only when one of them differs.
const CardNodeView = memo(function CardNodeView({ data, selected }: NodeProps<CardNodeType>) {
  const actions = useCanvasActions();
  return (
    <CardNode
      card={data.card}
      density={data.density}
      hasChildren={data.hasChildren}
      imagesDir={data.imagesDir}
      isEditing={data.isEditing}
      dimmed={data.dimmed}
      selected={Boolean(selected)}
      sourceTitle={data.sourceTitle}
      tagNames={data.tagNames}
      onCommitEdit={actions.commitEdit}
      onPeek={actions.peek}
      onToggleCollapse={actions.toggleCollapse}
    />
  );
});

function FrameNodeView({ data, selected, width, height }: NodeProps<FrameNode>) {
  const actions = useCanvasActions();
  return (
    <GroupFrameNode
      card={data.card}
      memberCount={data.memberCount}
      minWidth={data.minWidth}
      minHeight={data.minHeight}
      width={width ?? data.width}
      height={height ?? data.height}
      selected={Boolean(selected)}
      onResize={actions.resizeFrame}
      onToggleCollapse={actions.toggleCollapse}
      onFitToContent={actions.fitFrame}
    />
  );
}

export const NODE_TYPES = { card: CardNodeView, frame: FrameNodeView };
