// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { flattenDeepNesting } from "./nesting";

function depthOf(root: Element): number {
  let deepest = 0;
  const stack: [Element, number][] = [[root, 0]];
  while (stack.length > 0) {
    const [element, depth] = stack.pop()!;
    deepest = Math.max(deepest, depth);
    for (const child of element.children) stack.push([child, depth + 1]);
  }
  return deepest;
}

function tree(markup: string): Element {
  const root = document.createElement("div");
  root.innerHTML = markup;
  return root;
}

describe("flattenDeepNesting", () => {
  it.each([
    ["shallow markup is left as it was", "<p>a <b>b</b></p><p>c</p>", 3, "<p>a <b>b</b></p><p>c</p>"],
    ["content below the limit follows each emptied element in order", "<p>a<span>b<i>c</i>d</span>e</p>", 1, "<p>a<span></span>b<i></i>cde</p>"],
    ["leaf elements keep their attributes", '<p><span><img alt="x"></span>y</p>', 1, '<p><span></span><img alt="x">y</p>'],
    ["bare wrappers in a row become one", "<section><div><div><div>x</div></div></div></section>", 1, "<section><div></div>x</section>"],
    ["wrappers with attributes, other kinds and line breaks stay", '<section><div><div class="c"><i><i><br><br>x</i></i></div></div></section>', 1, '<section><div></div><div class="c"></div><i></i><br><br>x</section>'],
  ])("%s", (_name, markup, max, expected) => {
    const root = tree(markup);
    flattenDeepNesting(root, max);
    expect(root.innerHTML).toBe(expected);
  });

  it("brings thousands of levels down to the limit and keeps every word in order", () => {
    const levels = 1500;
    const root = tree("<section>" + "<div>w".repeat(levels) + "</div>".repeat(levels) + "</section><p>after</p>");
    const before = root.textContent;
    flattenDeepNesting(root, 128);
    expect(depthOf(root)).toBeLessThanOrEqual(129);
    expect(root.textContent).toBe(before);
    expect(root.lastElementChild?.outerHTML).toBe("<p>after</p>");
  });
});
