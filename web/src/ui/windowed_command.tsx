// A command list for lists too long to mount whole (the palette's one item
// per document): it looks and answers the keyboard like the kit's command
// list over cmdk, but mounts only the rows near the scrolled view. What it
// shows, and where the keys move the selection, comes from command_model
// over every item, so the last of thousands is one End (or one typed word)
// away like the first. The selected row is always mounted, so
// `aria-activedescendant` names an element, and a keyboard move scrolls it
// into view.
//
// Items are given with their filter key already made (`filterKeyOf`) and
// draw their content only when mounted (`render`).
import { useCallback, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { defaultFilter } from "cmdk";
import { Search } from "lucide-react";
import { cn } from "./cn";
import {
  COMMAND_EMPTY_CLASS,
  COMMAND_GROUP_HEADING_CLASS,
  COMMAND_INPUT_CLASS,
  COMMAND_INPUT_ICON_CLASS,
  COMMAND_INPUT_WRAPPER_CLASS,
  COMMAND_ITEM_CLASS,
  COMMAND_LIST_CLASS,
  COMMAND_ROOT_CLASS,
} from "./command";
import { arrangeCommands, moveForKey, moveSelection, type CommandEntry, type CommandEntryGroup, type CommandRow } from "./command_model";

export interface WindowedCommandItem extends CommandEntry {
  render: () => ReactNode;
  onSelect: () => void;
  /** A first guess at the row's height in pixels; rows are measured once
   * mounted. */
  estimatedHeight?: number;
}

export type WindowedCommandGroup = CommandEntryGroup<WindowedCommandItem>;

export interface WindowedCommandProps {
  text: string;
  onTextChange: (text: string) => void;
  placeholder?: string;
  groups: readonly WindowedCommandGroup[];
  /** False shows every item as given, whatever the text. */
  filtering: boolean;
  emptyText: ReactNode;
  /** Whether the arrows wrap around past either end. */
  loop?: boolean;
  /** Shown under the list. */
  children?: ReactNode;
}

// First guesses, px: an item of one line, a heading, and the padding a
// group keeps above its first row and below its last. Near guesses keep a
// row from moving once the rows above it are measured.
const ITEM_HEIGHT_GUESS = 36;
const HEADING_HEIGHT_GUESS = 27;
const GROUP_PADDING_GUESS = 4;
// Rows mounted beyond each edge of the view, so a wheel turn or a held
// arrow key rarely shows a row before it is drawn.
const OVERSCAN_ROWS = 8;
const HIDDEN_LABEL = {
  position: "absolute",
  width: "1px",
  height: "1px",
  padding: "0",
  margin: "-1px",
  overflow: "hidden",
  clip: "rect(0, 0, 0, 0)",
  whiteSpace: "nowrap",
  borderWidth: "0",
} as const;

// Heights to the fraction, and unscaled by the dialog's opening animation,
// so rows sit where the kit's list would put them.
const measureRow = (element: Element, entry: ResizeObserverEntry | undefined) =>
  entry?.borderBoxSize[0]?.blockSize ?? (parseFloat(getComputedStyle(element).height) || 0);

const score = (filterKey: string, text: string) => defaultFilter(filterKey, text);

export function WindowedCommand({ text, onTextChange, placeholder, groups, filtering, emptyText, loop = false, children }: WindowedCommandProps) {
  const id = useId();
  const listId = id + "list";
  const inputId = id + "input";
  const labelId = id + "label";
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const arrangement = useMemo(() => arrangeCommands(groups, text, filtering, score), [groups, text, filtering]);
  const indexOfValue = useMemo(() => new Map(arrangement.items.map((entry, index) => [entry.value, index])), [arrangement]);

  // The chosen value; a new text chooses afresh (the first item), and a
  // chosen item that leaves the list gives way to the first.
  const [chosen, setChosen] = useState<string | undefined>(undefined);
  const [textSeen, setTextSeen] = useState(text);
  let current = chosen;
  if (textSeen !== text) {
    setTextSeen(text);
    setChosen(undefined);
    current = undefined;
  }
  const found = current === undefined ? undefined : indexOfValue.get(current);
  const selectedIndex = found ?? (arrangement.items.length > 0 ? 0 : -1);
  const selectedValue = arrangement.items[selectedIndex]?.value;
  const selectedRow = arrangement.itemRows[selectedIndex] ?? -1;
  const optionId = (index: number) => `${id}option-${index}`;
  const headingId = (group: number) => `${id}heading-${group}`;
  const selectedId = selectedIndex >= 0 ? optionId(selectedIndex) : undefined;

  // Set by a keyboard move and by choosing afresh (not by the pointer): the
  // selection is then scrolled into view once drawn.
  const scrollPending = useRef(true);
  useLayoutEffect(() => {
    if (chosen !== selectedValue) {
      scrollPending.current = true;
      setChosen(selectedValue);
    }
  }, [chosen, selectedValue]);

  const [scrollMargin, setScrollMargin] = useState(0);
  useLayoutEffect(() => {
    if (listRef.current) setScrollMargin(parseFloat(getComputedStyle(listRef.current).paddingTop) || 0);
  }, []);

  const rows = arrangement.rows;
  // Besides the rows in view: the selected one, and the heading of every
  // group with a row mounted, which labels that group.
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = new Set(defaultRangeExtractor(range));
      if (selectedRow >= 0 && selectedRow < rows.length) indexes.add(selectedRow);
      for (const index of [...indexes]) {
        const row = rows[index];
        const headingRow = row ? arrangement.groups[row.group]?.headingRow : -1;
        if (headingRow !== undefined && headingRow >= 0) indexes.add(headingRow);
      }
      return [...indexes].sort((a, b) => a - b);
    },
    [rows, selectedRow, arrangement],
  );
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => listRef.current,
    estimateSize: (index) => {
      const row = rows[index];
      if (!row) return ITEM_HEIGHT_GUESS;
      const content = row.kind === "item" ? (row.entry.estimatedHeight ?? ITEM_HEIGHT_GUESS) : HEADING_HEIGHT_GUESS;
      return content + (row.first ? GROUP_PADDING_GUESS : 0) + (row.last ? GROUP_PADDING_GUESS : 0);
    },
    getItemKey: (index) => rows[index]?.key ?? index,
    overscan: OVERSCAN_ROWS,
    scrollMargin,
    rangeExtractor,
    measureElement: measureRow,
  });

  // The selected row is mounted wherever it is (see the range), so the
  // browser can bring it into view as it would any element, keeping the
  // list's scroll padding.
  useLayoutEffect(() => {
    if (!scrollPending.current || selectedId === undefined) return;
    scrollPending.current = false;
    const group = arrangement.groups[rows[selectedRow]?.group ?? -1];
    if (group && group.firstItem === selectedIndex && group.headingRow >= 0) {
      document.getElementById(headingId(rows[selectedRow]?.group ?? -1))?.scrollIntoView({ block: "nearest" });
    }
    document.getElementById(selectedId)?.scrollIntoView({ block: "nearest" });
  });

  const select = (index: number, scroll: boolean) => {
    const entry = arrangement.items[index];
    if (!entry || entry.value === selectedValue) return;
    scrollPending.current = scroll;
    setChosen(entry.value);
  };
  const run = (index: number) => {
    const entry = arrangement.items[index];
    if (!entry) return;
    scrollPending.current = false;
    setChosen(entry.value);
    entry.onSelect();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || event.nativeEvent.isComposing || event.keyCode === 229) return;
    const move = moveForKey(event);
    if (move !== null) {
      event.preventDefault();
      const next = moveSelection(arrangement, selectedIndex, move, loop);
      if (next >= 0) {
        if (document.activeElement === rootRef.current) inputRef.current?.focus();
        select(next, true);
      }
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (selectedIndex >= 0) run(selectedIndex);
    }
  };

  // The mounted rows, by the group they belong to (rows of a group are
  // consecutive).
  type Mounted<R> = { row: R; index: number; start: number };
  const mountedGroups: {
    group: number;
    heading?: Mounted<CommandRow<WindowedCommandItem> & { kind: "heading" }>;
    items: Mounted<CommandRow<WindowedCommandItem> & { kind: "item" }>[];
  }[] = [];
  for (const { index, start } of virtualizer.getVirtualItems()) {
    const row = rows[index];
    if (!row) continue;
    let last = mountedGroups[mountedGroups.length - 1];
    if (!last || last.group !== row.group) {
      last = { group: row.group, items: [] };
      mountedGroups.push(last);
    }
    if (row.kind === "heading") last.heading = { row, index, start };
    else last.items.push({ row, index, start });
  }
  const rowBox = (row: CommandRow<WindowedCommandItem>, index: number, start: number, content: ReactNode) => (
    <div
      key={row.key}
      data-index={index}
      ref={virtualizer.measureElement}
      className={cn("absolute left-0 w-full px-1", row.first && "pt-1", row.last && "pb-1")}
      style={{ top: start - scrollMargin }}
    >
      {content}
    </div>
  );

  return (
    <div ref={rootRef} data-slot="command" cmdk-root="" tabIndex={-1} className={COMMAND_ROOT_CLASS} onKeyDown={onKeyDown}>
      <label cmdk-label="" htmlFor={inputId} id={labelId} style={HIDDEN_LABEL} />
      <div data-slot="command-input-wrapper" className={COMMAND_INPUT_WRAPPER_CLASS}>
        <Search className={COMMAND_INPUT_ICON_CLASS} />
        <input
          ref={inputRef}
          data-slot="command-input"
          className={COMMAND_INPUT_CLASS}
          placeholder={placeholder}
          cmdk-input=""
          autoComplete="off"
          autoCorrect="off"
          spellCheck={false}
          aria-autocomplete="list"
          role="combobox"
          aria-expanded={true}
          aria-controls={listId}
          aria-labelledby={labelId}
          aria-activedescendant={selectedId}
          id={inputId}
          type="text"
          value={text}
          onChange={(event) => onTextChange(event.target.value)}
        />
      </div>
      <div
        ref={listRef}
        data-slot="command-list"
        cmdk-list=""
        role="listbox"
        tabIndex={-1}
        aria-activedescendant={selectedId}
        aria-label="Suggestions"
        id={listId}
        className={COMMAND_LIST_CLASS}
      >
        <div cmdk-list-sizer="" style={rows.length > 0 ? { position: "relative", height: virtualizer.getTotalSize() } : undefined}>
          {arrangement.items.length === 0 && (
            <div data-slot="command-empty" cmdk-empty="" role="presentation" className={COMMAND_EMPTY_CLASS}>
              {emptyText}
            </div>
          )}
          {mountedGroups.map(({ group, heading, items }) => {
            const shownGroup = arrangement.groups[group];
            return (
              <div key={shownGroup?.id ?? group} data-slot="command-group" cmdk-group="" role="presentation" className="text-foreground">
                {heading &&
                  rowBox(
                    heading.row,
                    heading.index,
                    heading.start,
                    <div cmdk-group-heading="" aria-hidden={true} id={headingId(group)} className={COMMAND_GROUP_HEADING_CLASS}>
                      {heading.row.heading}
                    </div>,
                  )}
                <div cmdk-group-items="" role="group" aria-labelledby={shownGroup?.heading ? headingId(group) : undefined}>
                  {items.map(({ row, index, start }) => {
                    const selected = row.item === selectedIndex;
                    return rowBox(
                      row,
                      index,
                      start,
                      <div
                        data-slot="command-item"
                        id={optionId(row.item)}
                        cmdk-item=""
                        role="option"
                        aria-disabled={false}
                        aria-selected={selected}
                        data-disabled={false}
                        data-selected={selected}
                        data-value={row.entry.value}
                        className={COMMAND_ITEM_CLASS}
                        onPointerMove={() => select(row.item, false)}
                        onClick={() => run(row.item)}
                      >
                        {row.entry.render()}
                      </div>,
                    );
                  })}
                </div>
              </div>
            );
          })}
        </div>
      </div>
      {children}
    </div>
  );
}
