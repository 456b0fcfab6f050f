// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { makeDocument } from "../ipc/testing/make_document";
import { chooseActiveDocument, choosePaneView } from "./active_document";
import { DEFAULT_LAYOUT, parseLayout, readLayout, updateLayout } from "./layout_store";
import { STORAGE_KEYS } from "../lib/storage_keys";

const stored = (fields: Record<string, unknown>) => JSON.stringify({ ...DEFAULT_LAYOUT, ...fields });

describe("stored workspace layout", () => {
  it.each([
    ["nothing stored", null, DEFAULT_LAYOUT],
    ["not JSON", "{", DEFAULT_LAYOUT],
    ["a valid record", stored({ paneView: "reader", split: { reader: 50, map: 50 }, activeDocumentId: "d" }), { ...DEFAULT_LAYOUT, paneView: "reader", split: { reader: 50, map: 50 }, activeDocumentId: "d" }],
    ["a split of 85 / 15", stored({ paneView: "map", split: { reader: 85, map: 15 } }), DEFAULT_LAYOUT],
    ["a split that does not add up", stored({ split: { reader: 60, map: 39 } }), DEFAULT_LAYOUT],
    ["a split within 0.01 of 100", stored({ split: { reader: 60.005, map: 40 } }), { ...DEFAULT_LAYOUT, split: { reader: 60.005, map: 40 } }],
    ["an unknown view", stored({ paneView: "both", studyPaneTab: "ask" }), DEFAULT_LAYOUT],
    ["a bad tab alone", stored({ studyPaneTab: "chat", paneView: "map" }), { ...DEFAULT_LAYOUT, paneView: "map" }],
    ["a bad document alone", stored({ activeDocumentId: "", studyPaneTab: "excerpts" }), { ...DEFAULT_LAYOUT, studyPaneTab: "excerpts" }],
  ])("%s", (_why, text, expected) => {
    expect(parseLayout(text)).toEqual(expected);
  });
});

describe("layout updates", () => {
  afterEach(() => window.localStorage.clear());

  it("replaces one field of the stored record and keeps the others", () => {
    window.localStorage.setItem(STORAGE_KEYS.workspaceLayout("nb"), stored({ paneView: "reader", studyPaneTab: "ask" }));
    updateLayout("nb", "split", { reader: 50, map: 50 });
    expect(readLayout("nb")).toEqual({ ...DEFAULT_LAYOUT, paneView: "reader", studyPaneTab: "ask", split: { reader: 50, map: 50 } });
  });

  it("writes over a bad stored record with the default and the new field", () => {
    window.localStorage.setItem(STORAGE_KEYS.workspaceLayout("nb"), stored({ split: { reader: 85, map: 15 }, paneView: "reader" }));
    updateLayout("nb", "studyPaneTab", "excerpts");
    expect(JSON.parse(window.localStorage.getItem(STORAGE_KEYS.workspaceLayout("nb"))!)).toEqual({ ...DEFAULT_LAYOUT, studyPaneTab: "excerpts" });
  });
});

describe("active document and view", () => {
  const docs = [makeDocument("a"), makeDocument("b")];
  it.each([
    ["the route's document", "b", "a", "b"],
    ["the stored one without a route", undefined, "b", "b"],
    ["the first when the route names a stranger", "zz", "b", "a"],
    ["the first when nothing is given", undefined, null, "a"],
  ])("%s", (_why, route, store, expected) => {
    expect(chooseActiveDocument(docs, route, store)?.id).toBe(expected);
  });

  it("has no document without attached ones, and then always shows the map", () => {
    expect(chooseActiveDocument([], "a", "a")).toBeNull();
    expect(choosePaneView("reader", "split", false)).toBe("map");
    expect(choosePaneView(undefined, "reader", true)).toBe("reader");
    expect(choosePaneView("split", "reader", true)).toBe("split");
  });
});
