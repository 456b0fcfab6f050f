import { describe, expect, it } from "vitest";
import { readTheme, resolveTheme } from "./theme";
import { STORAGE_KEYS } from "./storage_keys";

const store = (value: string | null) => ({ getItem: (key: string) => (key === STORAGE_KEYS.theme ? value : null) });

describe("readTheme", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    [null, "system"],
    ["system", "system"],
    ["Dark", "system"],
    ["sepia", "system"],
    ['"dark"', "system"],
  ] as const)("stored %s reads as %s", (stored, choice) => {
    expect(readTheme(store(stored))).toBe(choice);
  });

  it("an unreadable storage follows the system", () => {
    expect(readTheme({ getItem: () => { throw new Error("denied"); } })).toBe("system");
  });
});

describe("resolveTheme", () => {
  it.each([
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", true, "dark"],
    ["system", false, "light"],
  ] as const)("%s with a dark system %s is %s", (choice, prefersDark, resolved) => {
    expect(resolveTheme(choice, prefersDark)).toBe(resolved);
  });
});
