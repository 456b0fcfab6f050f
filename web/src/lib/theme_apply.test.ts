// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { readTheme, setTheme, THEME_KEY } from "./theme";

describe("setTheme", () => {
  it.each([
    ["dark", "dark", true],
    ["light", "light", false],
    ["system", null, false],
  ] as const)("%s stores %s and sets the dark class: %s", (choice, stored, dark) => {
    localStorage.setItem(THEME_KEY, "dark");
    setTheme(choice);
    expect(localStorage.getItem(THEME_KEY)).toBe(stored);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(readTheme()).toBe(choice);
  });
});
