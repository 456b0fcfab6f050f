import { describe, expect, it } from "vitest";
import { backupFileName, markdownFileName } from "./data_actions";

describe("proposed file names", () => {
  it.each<[string, string, string]>([
    ["the UTC date, not the local one (00:30 at UTC+2 is still yesterday in UTC)", "2026-03-14T22:30:00.000Z", "stackmere-backup-2026-03-14.zip"],
    ["just after midnight UTC", "2026-03-15T00:00:01.000Z", "stackmere-backup-2026-03-15.zip"],
  ])("%s", (_name, iso, name) => {
    expect(backupFileName(new Date(iso))).toBe(name);
  });

  it("a notebook's title is used unchanged, or 'notebook' while it is not known", () => {
    expect(markdownFileName("Reading notes")).toBe("Reading notes.md");
    expect(markdownFileName("a/b: c")).toBe("a/b: c.md");
    expect(markdownFileName(undefined)).toBe("notebook.md");
  });
});
