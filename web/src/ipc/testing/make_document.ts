// A document record for tests: every field present, overridable.
import type { Document } from "../records";

export function makeDocument(id: string, fields: Partial<Document> = {}): Document {
  return {
    id,
    kind: "pdf",
    title: "Document " + id,
    authors: null,
    fileHash: id.padEnd(64, "0"),
    fileName: id + ".pdf",
    pageCount: 10,
    addedAt: 1,
    lastOpenedAt: null,
    readingPosition: null,
    contentIndexedAt: null,
    cardCount: 0,
    filePath: "/tmp/" + id + ".pdf",
    coverPath: null,
    ...fields,
  };
}
