// @vitest-environment jsdom
import { TOCProgress } from "foliate-js/progress.js";
import { describe, expect, it } from "vitest";
import { lookUpContentsPlaces, type ContentsProgress } from "./contents_place";

const engineWalk = TOCProgress.prototype.getProgress;
lookUpContentsPlaces(TOCProgress.prototype);

const PARAGRAPHS = 400;

/** A section of numbered paragraphs and a Contents progress over it whose
 * entries name `fragments` in that order; counts the elements it resolves. */
async function sectionWith(fragments: string[]) {
  const doc = document.implementation.createHTMLDocument("section");
  doc.body.innerHTML = Array.from({ length: PARAGRAPHS }, (_, i) => `<p id="p${i}">paragraph ${i}</p>`).join("");
  const progress = new TOCProgress() as unknown as ContentsProgress & { init(options: object): Promise<void> };
  const resolved = { count: 0 };
  await progress.init({
    toc: [{ label: "Before", href: "a.xhtml" }, ...fragments.map((f) => ({ label: f, href: `s.xhtml#${f}` }))],
    ids: ["a.xhtml", "s.xhtml", "z.xhtml"],
    splitHref: (href: string) => href.split("#"),
    getFragment: (d: Document, id: string) => {
      resolved.count++;
      return d.getElementById(id);
    },
  });
  /** A collapsed range at the start of paragraph `n`. */
  const at = (n: number) => {
    const range = doc.createRange();
    range.setStart(doc.getElementById(`p${n}`)!.firstChild!, 0);
    return range;
  };
  return { progress, at, resolved };
}

const label = (item: unknown) => (item as { label?: string } | null | undefined)?.label ?? null;
const every = (step: number, from = 0) => Array.from({ length: PARAGRAPHS / step }, (_, i) => `p${from + i * step}`);

describe("the Contents entry of a place", () => {
  it.each([
    ["entries in document order", every(10)],
    ["entries naming missing elements among them", every(10).map((f, i) => (i % 3 === 1 ? "missing" + i : f))],
    ["entries starting past the section's start", every(10, 5)],
    ["two entries naming the same element", ["p0", "p50", "p50", "p100"]],
    ["entries out of document order", ["p0", "p200", "p100", "p300"]],
  ])("answers what the engine's walk answers: %s", async (_, fragments) => {
    const { progress, at } = await sectionWith(fragments);
    for (const n of [0, 1, 5, 9, 10, 11, 55, 150, 250, 399]) {
      expect(label(progress.getProgress(1, at(n))), `paragraph ${n}`).toBe(label(engineWalk.call(progress, 1, at(n))));
    }
    expect(label(progress.getProgress(1))).toBe(label(engineWalk.call(progress, 1)));
    expect(label(progress.getProgress(2, at(3)))).toBe(label(engineWalk.call(progress, 2, at(3))));
  });

  it("resolves a section's entries again once one of their elements left it", async () => {
    const { progress, at } = await sectionWith(every(10));
    expect(label(progress.getProgress(1, at(395)))).toBe("p390");
    at(380).startContainer.parentElement!.remove();
    for (const n of [5, 375, 385, 395]) {
      expect(label(progress.getProgress(1, at(n))), `paragraph ${n}`).toBe(label(engineWalk.call(progress, 1, at(n))));
    }
  });

  it("resolves a section's entries once, not at every turn", async () => {
    const { progress, at, resolved } = await sectionWith(every(1));
    for (let turn = 0; turn < 5; turn++) expect(label(progress.getProgress(1, at(390 + turn)))).toBe(`p${390 + turn}`);
    expect(resolved.count).toBeLessThanOrEqual(PARAGRAPHS);
  });
});
