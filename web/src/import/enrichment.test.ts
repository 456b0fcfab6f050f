import { beforeEach, describe, expect, it, vi } from "vitest";
import { IpcClient } from "../ipc/client";
import type { Document, ImportResult } from "../ipc";
import { installClient } from "../ipc/runtime";
import { FakeTransport, settle } from "../ipc/testing/fake_transport";
import { enrichDocuments, enrichmentTargets, fileStem, type OpenedPdf, type PdfOpener } from "./enrichment";

let transport: FakeTransport;

beforeEach(() => {
  transport = new FakeTransport();
  // Every write succeeds at once.
  transport.onSend = (call) => call.answer({ seq: 0, ok: true, value: null });
  installClient(new IpcClient(transport));
});

function doc(fields: Partial<Document>): Document {
  return {
    id: "d1",
    kind: "pdf",
    title: "Some Book (z-lib.org)",
    authors: null,
    fileHash: "h",
    fileName: "h.pdf",
    pageCount: null,
    addedAt: 1,
    lastOpenedAt: null,
    readingPosition: null,
    contentIndexedAt: null,
    cardCount: 0,
    filePath: "/data/documents/h.pdf",
    coverPath: null,
    ...fields,
  };
}

const PNG = new Uint8Array([137, 80, 78, 71]);

function pdfWith(info: Partial<OpenedPdf>): { open: PdfOpener; closed: () => number } {
  let closed = 0;
  const open: PdfOpener = async () => ({
    pageCount: 12,
    cover: async () => PNG,
    close: async () => void closed++,
    ...info,
  });
  return { open, closed: () => closed };
}

const writes = () => transport.sent.map((c) => ({ cmd: c.cmd, args: c.args }));

describe("fileStem", () => {
  it.each([
    ["/home/u/Some Book (z-lib.org).pdf", "Some Book (z-lib.org)"],
    ["/home/u/archive.tar.pdf", "archive.tar"],
    ["relative.EPUB", "relative"],
  ])("%s", (path, stem) => expect(fileStem(path)).toBe(stem));
});

describe("enrichmentTargets", () => {
  const result = (document: Document, duplicate: boolean): ImportResult => ({ document, duplicate });
  const paths = ["/x/Some Book (z-lib.org).pdf", "/x/Other.pdf", "/x/Some Book (z-lib.org).pdf"];

  it.each<[string, ImportResult[], string[]]>([
    ["new documents", [result(doc({ id: "a" }), false)], ["a"]],
    // Left behind by a failed batch: no count, no cover, its file-name title.
    ["a duplicate never enriched", [result(doc({ id: "a" }), true)], ["a"]],
    ["a duplicate PDF lacking only its cover", [result(doc({ id: "a", title: "Kept", pageCount: 3 }), true)], ["a"]],
    [
      "a fully enriched duplicate",
      [result(doc({ id: "a", title: "Kept", pageCount: 3, coverPath: "/c.png" }), true)],
      [],
    ],
    ["an EPUB duplicate already retitled", [result(doc({ id: "a", kind: "epub", title: "Kept" }), true)], []],
    [
      "the same document twice in one batch, last path first",
      [result(doc({ id: "a" }), false), result(doc({ id: "b", title: "Other" }), false), result(doc({ id: "a" }), true)],
      ["b", "a"],
    ],
  ])("%s", (_name, results, ids) => {
    expect(enrichmentTargets(paths, results).map((t) => t.document.id)).toEqual(ids);
  });
});

describe("enrichDocuments", () => {
  it("cleans the file name, then takes the PDF's title, author, count and cover", async () => {
    const pdf = pdfWith({ title: " Real Title (Ann Author) ", author: undefined });
    const refresh = vi.fn(async () => {});
    const targets = enrichmentTargets(["/x/Some Book (z-lib.org).pdf"], [{ document: doc({}), duplicate: false }]);
    await enrichDocuments(targets, refresh, pdf.open);
    expect(writes()).toEqual([
      { cmd: "update_document_meta", args: { id: "d1", title: "Some Book" } },
      { cmd: "update_document_meta", args: { id: "d1", title: "Real Title", authors: "Ann Author", pageCount: 12 } },
      { cmd: "save_document_cover", args: { id: "d1", png: [...PNG] } },
    ]);
    expect(pdf.closed()).toBe(1);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it("a PDF without information gets only its count and cover", async () => {
    const pdf = pdfWith({});
    const targets = enrichmentTargets(["/x/Plain.pdf"], [{ document: doc({ title: "Plain" }), duplicate: false }]);
    await enrichDocuments(targets, async () => {}, pdf.open);
    expect(writes()).toEqual([
      { cmd: "update_document_meta", args: { id: "d1", pageCount: 12 } },
      { cmd: "save_document_cover", args: { id: "d1", png: [...PNG] } },
    ]);
  });

  it("never replaces a duplicate's own title or authors", async () => {
    const pdf = pdfWith({ title: "Info Title", author: "Info Author" });
    const document = doc({ title: "Named By Hand", authors: "Typed Author", pageCount: null });
    const targets = enrichmentTargets(["/x/Some Book (z-lib.org).pdf"], [{ document, duplicate: true }]);
    await enrichDocuments(targets, async () => {}, pdf.open);
    expect(writes()).toEqual([
      { cmd: "update_document_meta", args: { id: "d1", pageCount: 12 } },
      { cmd: "save_document_cover", args: { id: "d1", png: [...PNG] } },
    ]);
  });

  it("a failure ends that document's work only, and the lists are still refreshed", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const failing: PdfOpener = async (path) => {
      if (path.includes("broken")) throw new Error("Invalid PDF structure.");
      return (await pdfWith({}).open(path)) as OpenedPdf;
    };
    const refresh = vi.fn(async () => {});
    // Visited last path first: the broken one first.
    const targets = enrichmentTargets(
      ["/x/Fine.pdf", "/x/Broken.pdf"],
      [
        { document: doc({ id: "b", title: "Fine", filePath: "/d/fine.pdf" }), duplicate: false },
        { document: doc({ id: "a", title: "Broken", filePath: "/d/broken.pdf" }), duplicate: false },
      ],
    );
    await enrichDocuments(targets, refresh, failing);
    await settle();
    expect(error).toHaveBeenCalledWith("metadata extraction failed", "a", expect.any(Error));
    expect(writes().map((w) => [w.cmd, w.args.id])).toEqual([
      ["update_document_meta", "b"],
      ["save_document_cover", "b"],
    ]);
    expect(refresh).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });

  it("shows the first cover as soon as it is stored, then refreshes every few seconds, not only at the end", async () => {
    const log: string[] = [];
    let clock = 0;
    const open: PdfOpener = async (path) => {
      log.push("open " + path);
      clock += 900; // each PDF takes a while to open and render
      return { pageCount: 1, cover: async () => PNG, close: async () => {} };
    };
    const refresh = vi.fn(async () => void log.push("refresh"));
    const ids = ["a", "b", "c", "d", "e", "f"];
    const targets = enrichmentTargets(
      ids.map((id) => "/x/" + id + ".pdf").reverse(),
      ids.map((id) => ({ document: doc({ id, title: id, filePath: id }), duplicate: false })).reverse(),
    );
    await enrichDocuments(targets, refresh, open, () => clock);
    // After a at once (0.9 s); after d, 2.7 s later (3.6 s); then at the end.
    expect(log).toEqual([
      "open a",
      "refresh",
      ...["open b", "open c", "open d"],
      "refresh",
      ...["open e", "open f"],
      "refresh",
    ]);
  });
});

