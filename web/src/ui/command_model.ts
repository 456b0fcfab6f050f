// What a windowed command list shows and where its keys move the selection,
// worked out on plain data so it costs the same whatever is on the screen:
// the groups filtered and ordered by the typed text, flattened into rows
// (headings and items), and the moves of the arrow, Home and End keys over
// every item, mounted or not.
//
// The rules are those of the cmdk list the kit's other pickers use: an item
// scores its keywords against the text (0 hides it); while text is typed the
// items of a group are ordered by score, ties keeping the order they were
// given in, and the groups keep theirs; empty text shows everything as
// given.

/** An item as the model sees it: its value (unique in the list) and the
 * text it is filtered by, its keywords trimmed and joined once when the
 * item is built rather than at every keystroke. */
export interface CommandEntry {
  value: string;
  filterKey: string;
}

export interface CommandEntryGroup<E extends CommandEntry> {
  /** Unique among the groups. */
  id: string;
  heading?: string;
  items: readonly E[];
}

/** The text an item is filtered by, from its keywords. */
export function filterKeyOf(keywords: readonly string[]): string {
  return keywords.map((keyword) => keyword.trim()).join(" ");
}

export type CommandRow<E extends CommandEntry> =
  | { kind: "heading"; key: string; group: number; heading: string; first: boolean; last: boolean }
  | { kind: "item"; key: string; group: number; entry: E; item: number; first: boolean; last: boolean };

export interface CommandArrangement<E extends CommandEntry> {
  rows: CommandRow<E>[];
  /** Every shown item in order. */
  items: E[];
  /** For each shown item, its row. */
  itemRows: number[];
  /** For each shown group, in order: its heading row (or -1) and the index
   * (in `items`) of its first item. */
  groups: { id: string; heading?: string; headingRow: number; firstItem: number }[];
}

type Score = (filterKey: string, text: string) => number;

/** The groups as shown for `text`: filtered and ordered when `filtering`
 * and the text is not empty, as given otherwise. Groups left without items
 * are not shown. */
export function arrangeCommands<E extends CommandEntry>(
  groups: readonly CommandEntryGroup<E>[],
  text: string,
  filtering: boolean,
  score: Score,
): CommandArrangement<E> {
  let shown: { id: string; heading?: string; items: readonly E[] }[];
  if (!filtering || text === "") {
    shown = groups.filter((group) => group.items.length > 0);
  } else {
    shown = groups
      .map((group) => ({
        id: group.id,
        heading: group.heading,
        items: group.items
          .map((entry, index) => ({ entry, index, score: score(entry.filterKey, text) }))
          .filter((item) => item.score > 0)
          .sort((a, b) => b.score - a.score || a.index - b.index)
          .map((item) => item.entry),
      }))
      .filter((group) => group.items.length > 0);
  }

  const arrangement: CommandArrangement<E> = { rows: [], items: [], itemRows: [], groups: [] };
  shown.forEach((group, groupIndex) => {
    const headingRow = group.heading ? arrangement.rows.length : -1;
    if (group.heading) {
      arrangement.rows.push({ kind: "heading", key: "group:" + group.id, group: groupIndex, heading: group.heading, first: true, last: false });
    }
    arrangement.groups.push({ id: group.id, heading: group.heading, headingRow, firstItem: arrangement.items.length });
    group.items.forEach((entry, index) => {
      arrangement.itemRows.push(arrangement.rows.length);
      arrangement.rows.push({
        kind: "item",
        key: "item:" + entry.value,
        group: groupIndex,
        entry,
        item: arrangement.items.length,
        first: index === 0 && !group.heading,
        last: index === group.items.length - 1,
      });
      arrangement.items.push(entry);
    });
  });
  return arrangement;
}

export type CommandMove = "next" | "previous" | "first" | "last" | "next-group" | "previous-group";

/** The item index a move selects from `current` (-1 when nothing is
 * selected) among `count` items; -1 when there is none. `loop` wraps the
 * steps past either end. */
function step(current: number, delta: number, count: number, loop: boolean): number {
  const next = current + delta;
  if (loop) {
    if (next < 0) return count - 1;
    if (next === count) return 0;
  }
  return next >= 0 && next < count ? next : current;
}

/** Which item a move selects. A group move goes to the first item of the
 * next (or previous) group, or steps by one item when there is no such
 * group or nothing is selected. */
export function moveSelection(arrangement: CommandArrangement<CommandEntry>, current: number, move: CommandMove, loop: boolean): number {
  const count = arrangement.items.length;
  if (count === 0) return -1;
  switch (move) {
    case "first":
      return 0;
    case "last":
      return count - 1;
    case "next":
      return step(current, 1, count, loop);
    case "previous":
      return step(current, -1, count, loop);
    case "next-group":
    case "previous-group": {
      const forward = move === "next-group";
      const row = arrangement.rows[arrangement.itemRows[current] ?? -1];
      const target = row && arrangement.groups[row.group + (forward ? 1 : -1)];
      if (target) return target.firstItem;
      return step(current, forward ? 1 : -1, count, loop);
    }
  }
}

/** The move a key asks for, as the kit's command lists read keys: arrows
 * (with Meta to the ends, with Alt by group), Ctrl with N/J and P/K as
 * arrows, Home and End. */
export function moveForKey(event: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }): CommandMove | null {
  const down = event.key === "ArrowDown" || (event.ctrlKey && (event.key === "n" || event.key === "j"));
  const up = event.key === "ArrowUp" || (event.ctrlKey && (event.key === "p" || event.key === "k"));
  if (down) return event.metaKey ? "last" : event.altKey ? "next-group" : "next";
  if (up) return event.metaKey ? "first" : event.altKey ? "previous-group" : "previous";
  if (event.key === "Home") return "first";
  if (event.key === "End") return "last";
  return null;
}
