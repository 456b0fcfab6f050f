// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { MarkdownNote } from "./MarkdownNote";
import { mount, type Mounted } from "../ui/testing/render";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  delete (window as { __ran?: unknown }).__ran;
});

const HOSTILE = [
  'Look: <img src=x onerror="window.__ran = 1">',
  "",
  "<script>window.__ran = 2</script>",
  "",
  "- **<b>bold</b>** [click](javascript:window.__ran=3)",
].join("\n");

describe("a hostile note", () => {
  it("would run as markup if it were handed to the page as HTML", () => {
    // The fault this renderer exists to avoid: the same text turned into
    // HTML the ordinary way creates live elements with handlers.
    const naive = document.createElement("div");
    naive.innerHTML = HOSTILE.replace(/\*\*(.+?)\*\*/g, "<strong>$1</strong>");
    expect(naive.querySelector("img[onerror]")).not.toBeNull();
    expect(naive.querySelector("script")).not.toBeNull();
  });

  it("is shown character for character and nothing in it runs or links", async () => {
    mounted = mount(<MarkdownNote source={HOSTILE} />);
    const note = mounted.container.querySelector("[data-testid=markdown-note]")!;
    expect(note.querySelector("img, script, b, a, [onerror]")).toBeNull();
    expect(note.textContent).toContain('Look: <img src=x onerror="window.__ran = 1">');
    expect(note.textContent).toContain("<script>window.__ran = 2</script>");
    expect(note.querySelector("strong")!.textContent).toBe("<b>bold</b>");
    const link = note.querySelector("[data-link]")!;
    expect([link.tagName, link.textContent, link.getAttribute("title")]).toEqual(["SPAN", "click", "javascript:window.__ran=3"]);
    (link as HTMLElement).click();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect((window as { __ran?: unknown }).__ran).toBeUndefined();
  });
});

describe("rendering", () => {
  it("draws each block as its element, in order", () => {
    mounted = mount(<MarkdownNote source={"# H1\n## H2\n### H3\n> quoted\n```\nline 1\n  line 2\n```\n---\n3. a\n4. b\n- x\n\npara `c` ~~s~~ _e_"} />);
    const note = mounted.container.querySelector("[data-testid=markdown-note]")!;
    expect(Array.from(note.children).map((child) => child.tagName)).toEqual(["H4", "H5", "H6", "BLOCKQUOTE", "PRE", "HR", "OL", "UL", "P"]);
    expect(note.querySelector("pre")!.textContent).toBe("line 1\n  line 2");
    expect(note.querySelector("ol")!.getAttribute("start")).toBe("3");
    expect(Array.from(note.querySelector("p")!.children).map((child) => child.tagName)).toEqual(["CODE", "S", "EM"]);
  });

  it("renders nothing for an empty note, and hands plain runs to decorate", () => {
    mounted = mount(<MarkdownNote source="" />);
    expect(mounted.container.innerHTML).toBe("");
    mounted.rerender(<MarkdownNote source="find **me** here" decorate={(text, key) => <mark key={key}>{text}</mark>} />);
    expect(Array.from(mounted.container.querySelectorAll("mark")).map((m) => m.textContent)).toEqual(["find ", "me", " here"]);
  });
});
