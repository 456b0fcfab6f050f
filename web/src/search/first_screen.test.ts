// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { firstScreen, spaceBelow } from "./first_screen";

describe("the first screen of a result list", () => {
  it.each([
    // sizes of the groups, space in px, hits drawn at first, groups begun
    ["one long group", [30], 540, 10, 1],
    ["a group per hit: each heading takes a line", [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], 540, 6, 6],
    ["a short list, whole", [3, 5], 540, 8, 2],
    ["a group begun at the bottom brings its first hit", [9, 5], 556, 10, 2],
    ["the list below the window: one hit still", [4, 4], 0, 1, 1],
    ["scrolled down: more space than the window", [30], 1080, 20, 1],
    ["nothing", [], 540, 0, 0],
  ])("%s", (_, sizes, space, hits, groups) => {
    expect(firstScreen(sizes, space)).toEqual({ hits, groups });
  });
});

describe("the space below the list", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    document.documentElement.style.fontSize = "";
  });

  const listAt = (top: number) => {
    const list = document.createElement("div");
    list.getBoundingClientRect = () => ({ top }) as DOMRect;
    return list;
  };

  it.each([
    ["no list yet: the whole window", null, "", 540],
    ["a list halfway down", listAt(270), "", 270],
    ["a list scrolled up past the window's top", listAt(-100), "", 640],
    ["a list below the window", listAt(900), "", 0],
    ["a larger root font: fewer px of the list's sizes fit", listAt(0), "20px", 432],
  ])("%s", (_, list, rootFont, space) => {
    vi.stubGlobal("innerHeight", 540);
    document.documentElement.style.fontSize = rootFont;
    expect(spaceBelow(list)).toBe(space);
  });
});
