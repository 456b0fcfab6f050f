import { describe, expect, it } from "vitest";
import { couldNot, operationFailed, type PrefixedOperation } from "./notices";

describe("failure notices", () => {
  it.each([
    ["rename", "invalid input: title is empty", "Could not rename: invalid input: title is empty"],
    ["delete the card", "not found: card 0190", "Could not delete the card: not found: card 0190"],
    ["save", new Error("backend answered HTTP 500"), "Could not save: backend answered HTTP 500"],
  ])("couldNot(%s)", (action, error, text) => {
    expect(couldNot(action, error)).toBe(text);
  });

  it.each<[PrefixedOperation, string]>([
    ["import", "Import failed: io error: gone (os error 2)"],
    ["backup", "Backup failed: io error: gone (os error 2)"],
    ["restore", "Restore failed: io error: gone (os error 2)"],
    ["export", "Export failed: io error: gone (os error 2)"],
    ["indexing", "Indexing stopped: io error: gone (os error 2)"],
    ["readAloud", "Read aloud: io error: gone (os error 2)"],
  ])("operationFailed(%s)", (operation, text) => {
    expect(operationFailed(operation, "io error: gone (os error 2)")).toBe(text);
  });
});
