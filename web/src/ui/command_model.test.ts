import { describe, expect, it } from "vitest";
import { defaultFilter } from "cmdk";
import { arrangeCommands, filterKeyOf, moveForKey, moveSelection, type CommandEntry, type CommandMove } from "./command_model";

const entry = (value: string, ...keywords: string[]): CommandEntry => ({ value, filterKey: filterKeyOf(keywords) });
const score = (key: string, text: string) => defaultFilter(key, text);

const GROUPS = [
  { id: "go", heading: "Go to", items: [entry("library", "Library"), entry("review", "Review"), entry("doc-a", " Atlas of rivers ", "Ann Lee"), entry("doc-b", "Birds", "")] },
  { id: "empty", heading: "Nothing", items: [] },
  { id: "help", heading: "Help", items: [entry("shortcuts", "Keyboard shortcuts")] },
  { id: "theme", heading: "Theme", items: [entry("light", "Light"), entry("dark", "Dark")] },
];

const values = (text: string, filtering = true) => arrangeCommands(GROUPS, text, filtering, score).items.map((item) => item.value);

describe("arranging the command groups", () => {
  it.each<[string, boolean, string[]]>([
    ["", true, ["library", "review", "doc-a", "doc-b", "shortcuts", "light", "dark"]],
    // Not filtering: every item as given, whatever the text.
    ["zz", false, ["library", "review", "doc-a", "doc-b", "shortcuts", "light", "dark"]],
    ["§", true, []],
    // Keywords count, trimmed: the author of a document finds it.
    ["n", true, ["doc-a"]],
    // Within a group the better match (at a word's start) comes first, ties
    // in the order given; the groups keep theirs.
    ["r", true, ["review", "doc-a", "library", "doc-b", "shortcuts", "dark"]],
    // A later group's better match does not move it up.
    ["s", true, ["doc-a", "doc-b", "shortcuts"]],
  ])("%j (filtering %s) shows %j", (text, filtering, shown) => {
    expect(values(text, filtering)).toEqual(shown);
  });

  it("lays the shown groups out as rows: a heading, then its items, with the first and last marked", () => {
    const { rows, itemRows, groups } = arrangeCommands(GROUPS, "d", true, score);
    expect(rows.map((row) => (row.kind === "heading" ? "# " + row.heading : row.entry.value))).toEqual([
      "# Go to",
      "doc-b",
      "# Help",
      "shortcuts",
      "# Theme",
      "dark",
    ]);
    expect(rows.filter((row) => row.first).map((row) => row.key)).toEqual(["group:go", "group:help", "group:theme"]);
    expect(rows.filter((row) => row.last).map((row) => row.key)).toEqual(["item:doc-b", "item:shortcuts", "item:dark"]);
    expect(itemRows).toEqual([1, 3, 5]);
    expect(groups.map((group) => [group.id, group.headingRow, group.firstItem])).toEqual([
      ["go", 0, 0],
      ["help", 2, 1],
      ["theme", 4, 2],
    ]);
  });
});

describe("moving the selection", () => {
  const arrangement = arrangeCommands(GROUPS, "", true, score);
  const last = arrangement.items.length - 1;

  it.each<[CommandMove, number, boolean, number]>([
    ["next", 0, true, 1],
    ["next", last, true, 0],
    ["next", last, false, last],
    ["previous", 0, true, last],
    ["previous", 0, false, 0],
    ["next", -1, true, 0],
    ["previous", -1, true, last],
    ["previous", -1, false, -1],
    ["first", 5, true, 0],
    ["last", 0, true, last],
    // By group: to the first item of the next or previous group (the empty
    // group is not shown), by one item past either end.
    ["next-group", 1, true, 4],
    ["next-group", 4, true, 5],
    ["previous-group", 6, true, 4],
    ["previous-group", 2, true, 1],
    ["next-group", last, true, 0],
    ["next-group", -1, true, 0],
  ])("%s from %i (loop %s) selects %i", (move, from, loop, to) => {
    expect(moveSelection(arrangement, from, move, loop)).toBe(to);
  });

  it("selects nothing in an empty list", () => {
    expect(moveSelection(arrangeCommands(GROUPS, "§", true, score), -1, "next", true)).toBe(-1);
  });

  const key = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}) =>
    moveForKey({ key, ctrlKey: false, metaKey: false, altKey: false, ...mods });
  it.each<[string, ReturnType<typeof key>, CommandMove | null]>([
    ["ArrowDown", key("ArrowDown"), "next"],
    ["ArrowUp", key("ArrowUp"), "previous"],
    ["Meta+ArrowDown", key("ArrowDown", { metaKey: true }), "last"],
    ["Meta+ArrowUp", key("ArrowUp", { metaKey: true }), "first"],
    ["Alt+ArrowDown", key("ArrowDown", { altKey: true }), "next-group"],
    ["Alt+ArrowUp", key("ArrowUp", { altKey: true }), "previous-group"],
    ["Ctrl+N", key("n", { ctrlKey: true }), "next"],
    ["Ctrl+J", key("j", { ctrlKey: true }), "next"],
    ["Ctrl+P", key("p", { ctrlKey: true }), "previous"],
    ["Ctrl+K", key("k", { ctrlKey: true }), "previous"],
    ["Home", key("Home"), "first"],
    ["End", key("End"), "last"],
    ["n typed", key("n"), null],
    ["PageDown", key("PageDown"), null],
  ])("%s moves %s", (_name, move, expected) => {
    expect(move).toBe(expected);
  });
});
