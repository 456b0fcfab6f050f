// @vitest-environment jsdom
// Whether the workspace at an address will show a reader (and so wants
// PDF.js's worker started at once): the address's view first, then the
// stored layout's, a reader unless either asks for the map alone.
import { afterEach, describe, expect, it } from "vitest";
import { STORAGE_KEYS } from "../lib/storage_keys";
import { showsReader } from "./route_code_prefetch";

const stored = (paneView: string) =>
  localStorage.setItem(STORAGE_KEYS.workspaceLayout("nb"), JSON.stringify({ activeDocumentId: null, paneView, studyPaneTab: "map", split: { reader: 62, map: 38 } }));

afterEach(() => localStorage.clear());

describe("showsReader", () => {
  it.each([
    { search: "?view=map", paneView: "reader", reader: false },
    { search: "?view=reader", paneView: "map", reader: true },
    { search: "?doc=d1", paneView: "map", reader: false },
    { search: "", paneView: null, reader: true },
    { search: "?view=sideways", paneView: "reader", reader: true },
  ])("$search over a stored $paneView view: $reader", ({ search, paneView, reader }) => {
    if (paneView) stored(paneView);
    expect(showsReader("nb", search)).toBe(reader);
  });
});
