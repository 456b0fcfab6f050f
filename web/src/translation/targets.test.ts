// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import {
  defaultTargetLanguage,
  initialTarget,
  tooLongToTranslate,
  translationNote,
} from "./targets";
import { STORAGE_KEYS } from "../lib/storage_keys";

describe("defaultTargetLanguage", () => {
  it.each([
    ["de-AT", "de"],
    ["zh-TW", "ru"],
    ["zh-cn", "zh-CN"],
    ["ZH-CN", "zh-CN"],
    ["pt-BR", "pt"],
    ["en", "en"],
    ["EN-us", "ru"],
    ["nl-NL", "ru"],
    ["", "ru"],
  ])("%s gives %s", (tag, code) => {
    expect(defaultTargetLanguage(tag)).toBe(code);
  });
});

describe("initialTarget", () => {
  afterEach(() => localStorage.clear());

  it("takes a stored code of the menu and ignores any other", () => {
    localStorage.setItem(STORAGE_KEYS.translationTarget, "es");
    expect(initialTarget("de-AT")).toBe("es");
    for (const stored of ["zh-cn", "xx", ""]) {
      localStorage.setItem(STORAGE_KEYS.translationTarget, stored);
      expect(initialTarget("de-AT")).toBe("de");
    }
  });
});

describe("tooLongToTranslate", () => {
  it("counts code points, not UTF-16 units", () => {
    expect(tooLongToTranslate("a".repeat(5000))).toBe(false);
    expect(tooLongToTranslate("a".repeat(5001))).toBe(true);
    // 5000 astral characters are 10000 UTF-16 units.
    expect(tooLongToTranslate("😀".repeat(5000))).toBe(false);
    expect(tooLongToTranslate("😀".repeat(5001))).toBe(true);
  });
});

describe("translationNote", () => {
  it("names the target's label, or leaves it out for a code without one", () => {
    expect(translationNote("es", "Hola")).toBe("**Translation to Spanish**\n\nHola");
    expect(translationNote("xx", "Hola")).toBe("**Translation**\n\nHola");
  });
});
