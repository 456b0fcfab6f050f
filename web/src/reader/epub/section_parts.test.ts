// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { PART_ATTR, SectionParts } from "./section_parts";

const LIMITS = { cutAbove: 1000, partWeight: 300 };
const para = (i: number) => `<p id="p${i}">${String(i).padStart(4, "0")} ${"w".repeat(95)}</p>`;
const paras = (n: number) => Array.from({ length: n }, (_, i) => para(i)).join("");

function docOf(body: string): Document {
  return new DOMParser().parseFromString(`<html><head></head><body>${body}</body></html>`, "text/html");
}

/** The part number each element matching `selector` carries, in order. */
const partsOf = (doc: Document, selector: string) => [...doc.querySelectorAll(selector)].map((el) => el.getAttribute(PART_ATTR));

describe("SectionParts.cut", () => {
  it.each([
    ["a section under the bound", paras(8)],
    ["one paragraph heavier than a part", `<p>${"w".repeat(5000)}</p>`],
    ["a wrapper holding one paragraph", `<div><p>${"w".repeat(5000)}</p></div>`],
  ])("leaves %s whole and unmarked", (_, body) => {
    const doc = docOf(body);
    expect(SectionParts.cut(doc, LIMITS)).toBeNull();
    expect(doc.querySelector(`[${PART_ATTR}]`)).toBeNull();
  });

  it.each([
    ["paragraphs in the body", paras(40), "body > p"],
    ["paragraphs in one wrapper", `<div class="w">${paras(40)}</div>`, "div.w > p"],
    ["paragraphs in nested wrappers", `<section><div>${paras(20)}</div><div>${paras(20)}</div></section>`, "div > p"],
    ["pictures without text", Array.from({ length: 40 }, () => '<div><img src="a.png"/></div>').join(""), "body > div"],
  ])("cuts %s into consecutive parts no heavier than a part", (_, body, blocks) => {
    const doc = docOf(body);
    const parts = SectionParts.cut(doc, LIMITS)!;
    expect(parts).not.toBeNull();
    const numbers = partsOf(doc, blocks).map(Number);
    expect(numbers).not.toContain(NaN);
    // Every block numbered, in order, the parts following one another.
    expect(numbers[0]).toBe(0);
    numbers.forEach((n, i) => i > 0 && expect(n - numbers[i - 1]!).toBeGreaterThanOrEqual(0));
    expect(new Set(numbers).size).toBe(parts.count);
    expect(numbers.at(-1)).toBe(parts.count - 1);
    // A part holds a few blocks of the forty, never most of the section.
    for (let part = 0; part < parts.count; part++) expect(parts.share(part)).toBeLessThan(0.11);
  });
});

describe("SectionParts places", () => {
  const doc = docOf(`<div>${paras(40)}</div>`);
  const parts = SectionParts.cut(doc, LIMITS)!;
  const partOfId = (id: string) => Number(doc.getElementById(id)!.getAttribute(PART_ATTR));

  it("finds the part of a node in a block, of a block's text, and of the body", () => {
    const deep = doc.getElementById("p37")!.firstChild!;
    expect(parts.partOf(deep)).toBe(partOfId("p37"));
    expect(parts.partOf(doc.getElementById("p12")!)).toBe(partOfId("p12"));
    expect(parts.partOf(doc.body)).toBe(0);
    expect(parts.partOf(doc.querySelector("div")!)).toBe(0);
  });

  it("finds loose text between blocks in the part of the block after it", () => {
    const loose = docOf(`<div>${paras(20)}tail words${paras(20)}</div>`);
    const cut = SectionParts.cut(loose, LIMITS)!;
    const text = [...loose.querySelector("div")!.childNodes].find((n) => n.nodeType === Node.TEXT_NODE)!;
    expect(cut.partOf(text)).toBe(Number(loose.querySelectorAll("div > p")[20]!.getAttribute(PART_ATTR)));
  });

  it.each([
    [0, 0, 0],
    [1, "last", 1],
  ])("takes the section's fraction %s to part %s at %s", (fraction, part, within) => {
    expect(parts.atFraction(fraction)).toEqual({ part: part === "last" ? parts.count - 1 : part, within });
  });

  it.each([0.05, 0.31, 0.5, 0.77, 0.99])("turns fraction %s into a part and back", (fraction) => {
    const { part, within } = parts.atFraction(fraction);
    expect(parts.sectionFraction(part, within)).toBeCloseTo(fraction, 6);
  });
});
