// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { LONG_SECTION_TEXT } from "./long_section_pacing";
import { SECTION_POLICY, sanitizeSection, sanitizeSectionPaced } from "./sanitize";

const XHTML = "application/xhtml+xml";

function page(body: string, head = ""): string {
  return (
    '<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:svg="http://www.w3.org/2000/svg" ' +
    `xmlns:xlink="http://www.w3.org/1999/xlink"><head><title>T</title>${head}</head><body>${body}</body></html>`
  );
}

function parsed(text: string, type: string): Document {
  return new DOMParser().parseFromString(text, type as DOMParserSupportedType);
}

describe("sanitizeSection", () => {
  it.each([
    ["a script element", "<p>ok</p><script>parent.pwned = 1</script>", "script"],
    ["an inline handler", '<p onclick="parent.pwned = 1">ok</p>', "[onclick]"],
    ["a javascript: link with leading spaces", '<p><a href="  javascript:parent.pwned=1">ok</a></p>', "a[href]"],
    ["an SVG link", '<svg:svg><svg:a xlink:href="javascript:alert(1)"><svg:text>x</svg:text></svg:a></svg:svg>', "[*|href]"],
    ["an SVG animate", '<svg:svg><svg:a><svg:animate attributeName="href" to="javascript:alert(1)"/></svg:a></svg:svg>', "animate"],
    ["an SVG set", '<svg:svg><svg:set attributeName="onload" to="alert(1)"/></svg:svg>', "set"],
    ["a nested frame", '<iframe src="blob:x"></iframe><frame/><object data="x"></object><embed src="x"/>', "iframe, frame, object, embed"],
    ["a form", '<form action="http://x"><input formaction="javascript:x"/></form>', "form, [formaction]"],
  ])("removes %s", (_name, body, selector) => {
    const out = sanitizeSection(page(body), XHTML);
    expect(out.type).toBe(XHTML);
    const doc = parsed(out.text, XHTML);
    expect(doc.getElementsByTagName("parsererror")).toHaveLength(0);
    expect(doc.querySelectorAll(selector)).toHaveLength(0);
    expect(out.text).not.toMatch(/javascript:|pwned|alert/i);
  });

  it.each([
    ["<meta http-equiv>", '<meta http-equiv="refresh" content="0;url=javascript:alert(1)"/>'],
    ["<base>", '<base href="http://evil.example/"/>'],
  ])("removes the book's own %s and puts the section policy first", (_name, head) => {
    const out = sanitizeSection(page("<p>ok</p>", head), XHTML);
    const doc = parsed(out.text, XHTML);
    expect(doc.querySelectorAll("base")).toHaveLength(0);
    const metas = doc.querySelectorAll("meta");
    expect(metas).toHaveLength(1);
    expect(metas[0]!.getAttribute("http-equiv")).toBe("Content-Security-Policy");
    expect(metas[0]!.getAttribute("content")).toBe(SECTION_POLICY);
    expect(doc.head.firstElementChild).toBe(metas[0]);
  });

  it("keeps the book's text, images, stylesheets and internal links", () => {
    const body = '<h1 class="c">One</h1><p>Text <a href="c2.xhtml#n">next</a><img src="blob:http://x/1" alt="a"/></p>';
    const head = '<link rel="stylesheet" href="blob:http://x/css"/><link rel="alternate" href="http://x"/>';
    const doc = parsed(sanitizeSection(page(body, head), XHTML).text, XHTML);
    expect(doc.querySelector("h1")?.textContent).toBe("One");
    expect(doc.querySelector("a")?.getAttribute("href")).toBe("c2.xhtml#n");
    expect(doc.querySelector("img")?.getAttribute("src")).toBe("blob:http://x/1");
    expect([...doc.querySelectorAll("link")].map((l) => l.getAttribute("rel"))).toEqual(["stylesheet"]);
  });

  it("sanitises markup that is not valid XHTML as HTML instead of passing it through", () => {
    const out = sanitizeSection("<html><body><p>broken<br><script>parent.x=1</script></body></html>", XHTML);
    expect(out.type).toBe("text/html");
    expect(out.text).not.toMatch(/<script|parent\.x/);
    expect(out.text).toContain(SECTION_POLICY);
  });

  it("sanitises SVG sections and leaves other types alone", () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><circle r="3"/></svg>';
    const out = sanitizeSection(svg, "image/svg+xml");
    expect(out.text).toContain("circle");
    expect(out.text).not.toMatch(/alert|script|onload/);
    expect(sanitizeSection("body { color: red }", "text/css")).toEqual({ text: "body { color: red }", type: "text/css" });
  });

  it("answers an SVG spine section as an XHTML page holding the cleaned drawing, the section policy first", () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" onload="alert(1)"><script>alert(2)</script><circle r="3"/></svg>';
    const out = sanitizeSection(svg, "image/svg+xml", { page: true });
    expect(out.type).toBe(XHTML);
    const doc = parsed(out.text, XHTML);
    expect(doc.getElementsByTagName("parsererror")).toHaveLength(0);
    expect(doc.head.firstElementChild?.getAttribute("content")).toBe(SECTION_POLICY);
    expect(doc.body.firstElementChild?.localName).toBe("svg");
    expect(doc.body.querySelectorAll("circle")).toHaveLength(1);
    expect(new XMLSerializer().serializeToString(doc.body)).not.toMatch(/alert|script|onload/);
  });
});

describe("sanitizeSectionPaced", () => {
  const XHTML_PAGE = (body: string) => `<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head><body>${body}</body></html>`;
  const long = (n: number) => Array.from({ length: n }, (_, i) => `<p onclick="x()">paragraph ${i}<script>y()</script></p>`).join("");
  const paragraphs = Math.ceil(LONG_SECTION_TEXT / 40);
  it.each([
    ["a short XHTML section", XHTML_PAGE(long(20)), "application/xhtml+xml"],
    ["a long XHTML section", XHTML_PAGE(long(paragraphs)), "application/xhtml+xml"],
    ["a long section that is not well-formed", XHTML_PAGE(long(paragraphs) + "<br>"), "application/xhtml+xml"],
    ["a long HTML section", `<!DOCTYPE html><html><body>${long(paragraphs)}</body></html>`, "text/html"],
    ["a stylesheet", "p { color: red }", "text/css"],
  ])("answers what sanitizeSection answers for %s", async (_name, text, type) => {
    expect(await sanitizeSectionPaced(text, type, { page: true })).toEqual(sanitizeSection(text, type, { page: true }));
  });

  it("gives the page its turn on a long section", async () => {
    let done = false;
    const cleaning = sanitizeSectionPaced(XHTML_PAGE(long(paragraphs)), "application/xhtml+xml").then(() => (done = true));
    for (let i = 0; i < 20; i++) await Promise.resolve();
    expect(done).toBe(false);
    await cleaning;
    expect(done).toBe(true);
  });
});
