import { describe, expect, it } from "vitest";
import { anchorLabel, anchorPage, cardTitle, clipText, nextSelection, parseAnchor } from "./card_text";
import { markerColor, MARKER_COLORS } from "./markers";
import { makeCard } from "../ipc/testing/make_card";

describe("cardTitle", () => {
  it.each([
    ["no card", null, "Untitled card"],
    ["title wins and is trimmed", { displayTitle: "  Heuristics ", noteMd: "note", excerptText: "ex" }, "Heuristics"],
    ["blank title falls to the note's words without marks", { displayTitle: "   ", noteMd: "**Bold phrase** and _word_" }, "Bold phrase and word"],
    ["a rule-only note falls to the excerpt", { noteMd: "---", excerptText: "  the passage  " }, "the passage"],
    ["a rule-only note and nothing else", { noteMd: "***" }, "Untitled card"],
    ["list note", { noteMd: "- one\n- two" }, "one · two"],
    ["heading note over two lines", { noteMd: "## **Bold** idea\nmore", excerptText: "x" }, "Bold idea more"],
    ["link with empty text shows its address", { noteMd: "[](https://example.org)" }, "https://example.org"],
    ["group without text", { isGroup: true }, "Group"],
    ["group with a title", { isGroup: true, displayTitle: "Chapter 1" }, "Chapter 1"],
    ["empty everything", { displayTitle: "", noteMd: "", excerptText: " " }, "Untitled card"],
  ])("%s", (_name, fields, expected) => {
    expect(cardTitle(fields === null ? null : makeCard("c", fields))).toBe(expected);
  });
});

describe("parseAnchor", () => {
  it.each([
    ["no anchor", null, null],
    ["empty text", "", null],
    ["not JSON", "{page: 3", null],
    ["JSON that is not an object", "5", null],
    ["an array", "[1,2]", null],
    ["pdf", '{"kind":"pdf","page":3,"rects":[]}', { kind: "pdf", page: 3, rects: [] }],
  ])("%s", (_name, anchor, expected) => {
    expect(parseAnchor(makeCard("c", { anchor }))).toEqual(expected);
  });

  it("reads the page of PDF anchors only and the label of EPUB anchors only", () => {
    expect(anchorPage({ kind: "pdf", page: 10 })).toBe(10);
    expect(anchorPage({ kind: "pdf", page: "10" })).toBeNull();
    expect(anchorPage({ kind: "epub", page: 10 })).toBeNull();
    expect(anchorLabel({ kind: "epub", cfi: "x", label: "Chapter 2" })).toBe("Chapter 2");
    expect(anchorLabel({ kind: "epub", cfi: "x", label: "  " })).toBeNull();
    expect(anchorLabel({ kind: "pdf", label: "Chapter 2" })).toBeNull();
    expect(anchorPage(null)).toBeNull();
  });
});

describe("clipText", () => {
  // 50 characters with one space at the given index within the first 42.
  const withSpaceAt = (index: number) => "a".repeat(index) + " " + "b".repeat(49 - index);

  it.each([
    ["short text is only trimmed", "  short  ", undefined, "short"],
    ["exactly the limit", "x".repeat(42), undefined, "x".repeat(42)],
    ["space beyond 60 %: cut back to it", withSpaceAt(30), undefined, "a".repeat(30) + "…"],
    ["space before 60 %: cut at the limit", withSpaceAt(20), undefined, withSpaceAt(20).slice(0, 42) + "…"],
    ["own limit", "one two three four", 10, "one two…"],
    ["white space before the cut is removed", "abcdefgh  ijklmnop", 10, "abcdefgh…"],
    ["characters beyond the basic plane count once", "😀".repeat(43), undefined, "😀".repeat(42) + "…"],
  ])("%s", (_name, text, limit, expected) => {
    expect(clipText(text, limit)).toBe(expected);
  });
});

describe("nextSelection", () => {
  const items = [{ id: "a" }, { id: "b" }, { id: "c" }];
  it.each([
    ["another item was removed: the selection stays", "b", "a", "a"],
    ["nothing was selected", "b", null, null],
    ["the selected one in the middle: the next takes its place", "b", "b", "c"],
    ["the selected last one: the new last", "c", "c", "b"],
    ["the first", "a", "a", "b"],
  ])("%s", (_name, removed, current, expected) => {
    expect(nextSelection(items, removed, current)).toBe(expected);
  });

  it("the only item removed leaves nothing", () => {
    expect(nextSelection([{ id: "a" }], "a", "a")).toBeNull();
  });
});

describe("marker colours", () => {
  it("offers the five colours in order and never splices an unknown name into CSS", () => {
    expect(MARKER_COLORS).toEqual(["yellow", "coral", "blue", "green", "purple"]);
    expect(markerColor("coral")).toBe("var(--marker-coral)");
    expect(markerColor("red); background: url(x")).toBe("var(--muted-foreground)");
  });
});
