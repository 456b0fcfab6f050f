// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { readTheme, setTheme } from "./theme";
import { STORAGE_KEYS } from "./storage_keys";

describe("setTheme", () => {
  it.each([
    ["dark", "dark", true],
    ["light", "light", false],
    ["system", null, false],
  ] as const)("%s stores %s and sets the dark class: %s", (choice, stored, dark) => {
    localStorage.setItem(STORAGE_KEYS.theme, "dark");
    setTheme(choice);
    expect(localStorage.getItem(STORAGE_KEYS.theme)).toBe(stored);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(readTheme()).toBe(choice);
  });
});
