// A note that grows at its end while it is shown, as a streamed answer does:
// the same elements MarkdownNote makes for the whole text, but the blocks
// that can no longer change are parsed once and kept as elements, in groups
// that React passes over without looking inside, so each new piece costs
// what it adds and the block it lands in, not the whole answer again.
import { memo, useRef, type ReactNode } from "react";
import { MarkdownStream, type BlockStats, type MarkdownBlock } from "./markdown";
import { MarkdownBlockView, NOTE_CLASS } from "./MarkdownNote";

/** Settled blocks per group: a render visits every group once, and the
 * group still filling up is drawn again when it grows. */
const GROUP_SIZE = 32;

const BlockGroup = memo(function BlockGroup({ blocks, first }: { blocks: readonly MarkdownBlock[]; first: number }) {
  return blocks.map((block, i) => <MarkdownBlockView key={first + i} block={block} index={first + i} />);
});

interface Kept {
  stream: MarkdownStream;
  groups: MarkdownBlock[][];
  count: number; // settled blocks already in `groups`
}

export function StreamingMarkdownNote({ source, stats }: { source: string; stats?: BlockStats }) {
  const kept = useRef<Kept | null>(null);
  kept.current ??= { stream: new MarkdownStream(), groups: [], count: 0 };
  const state = kept.current;
  const { settled, open, restarted } = state.stream.read(source, stats);
  if (restarted) {
    state.groups = [];
    state.count = 0;
  }
  while (state.count < settled.length) {
    const last = state.groups[state.groups.length - 1];
    const room = last && last.length < GROUP_SIZE ? last : null;
    const take = Math.min(settled.length - state.count, GROUP_SIZE - (room?.length ?? 0));
    const added = settled.slice(state.count, state.count + take);
    // A new array for the group that grew, so its memo sees the change.
    if (room) state.groups[state.groups.length - 1] = [...room, ...added];
    else state.groups.push(added);
    state.count += take;
  }
  if (state.count === 0 && open.length === 0) return null;
  const children: ReactNode[] = state.groups.map((blocks, g) => <BlockGroup key={"g" + g} blocks={blocks} first={g * GROUP_SIZE} />);
  open.forEach((block, i) => children.push(<MarkdownBlockView key={state.count + i} block={block} index={state.count + i} />));
  return (
    <div className={NOTE_CLASS} data-testid="markdown-note">
      {children}
    </div>
  );
}
