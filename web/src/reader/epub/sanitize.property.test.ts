// @vitest-environment jsdom
// The e-book sanitiser under generated sections, XHTML, HTML and SVG, built
// from the pieces hostile books use: whatever goes in, what comes out holds
// no script, no event handler, no javascript: URL, no <base>, no refresh and
// nothing that loads from outside the book, and every page carries the
// section policy first.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { SECTION_POLICY, sanitizeSection } from "./sanitize";

const XHTML_NS = "http://www.w3.org/1999/xhtml";
const SVG_NS = "http://www.w3.org/2000/svg";
const XLINK_NS = "http://www.w3.org/1999/xlink";

const OUTSIDE = ["http://127.0.0.1:9/x.png", "https://evil.example/a.css", "//evil.example/b", " \tHTTP://evil.example/c", "ftp://evil.example/d", "\\\\evil.example\\e"];
const SCRIPT_URLS = ["javascript:parent.__ran=1", " JaVaScRiPt:parent.__ran=2", "java\tscript:parent.__ran=3", "&#106;avascript:parent.__ran=4", "vbscript:msgbox(1)", "javascript&#58;x()"];
const INSIDE = ["c2.xhtml#n", "blob:http://127.0.0.1/1", "data:image/png;base64,AA==", "#note"];
const url = fc.constantFrom(...OUTSIDE, ...SCRIPT_URLS, ...INSIDE);
const css = fc.oneof(
  url.map((u) => `background: url(${u})`),
  url.map((u) => `background-image: url("${u}"); color: red`),
  url.map((u) => `@import "${u}"; p { color: blue }`),
  url.map((u) => `@import url('${u}');`),
);

const ATTRIBUTE_NAMES = ["href", "xlink:href", "src", "srcset", "poster", "background", "data", "action", "formaction", "onclick", "onload", "ONERROR", "onmouseover", "style", "http-equiv", "content", "rel", "id", "class", "srcdoc"];
const attribute = fc.oneof(
  fc.tuple(fc.constantFrom(...ATTRIBUTE_NAMES), url),
  fc.tuple(fc.constant("style"), css),
  fc.tuple(fc.constantFrom("onclick", "onload", "onerror"), fc.constant("parent.__ran=5")),
  fc.tuple(fc.constant("http-equiv"), fc.constantFrom("refresh", "Refresh", "set-cookie", "Content-Security-Policy")),
  fc.tuple(fc.constant("content"), fc.constantFrom("0;url=javascript:parent.__ran=6", "0; URL=http://evil.example/", "default-src *")),
  fc.tuple(fc.constant("rel"), fc.constantFrom("stylesheet", "import", "preload", "prefetch")),
);

const HTML_TAGS = ["p", "div", "a", "img", "span", "script", "style", "base", "meta", "link", "iframe", "frame", "object", "embed", "form", "input", "video", "audio", "source", "noscript", "math", "svg", "template", "portal"];
const SVG_TAGS = ["g", "a", "image", "use", "script", "animate", "set", "animateTransform", "foreignObject", "text", "feImage", "style", "circle", "handler", "iframe"];

const escapeXml = (text: string) => text.replace(/&(?!#?\w+;)/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");
const text = fc.constantFrom("words", "parent.__ran = 7", "a & b", "</p>", "x");

interface Node_ { tag: string; attributes: [string, string][]; children: (Node_ | string)[] }
const tree = (tags: string[]) =>
  fc.letrec<{ node: Node_; child: Node_ | string }>((tie) => ({
    node: fc.record({
      tag: fc.constantFrom(...tags),
      attributes: fc.array(attribute, { maxLength: 3 }),
      children: fc.array(tie("child"), { maxLength: 3 }),
    }),
    child: fc.oneof({ depthSize: "small", withCrossShrink: true }, text, tie("node")),
  })).node;

/** The attributes as markup, each name once (a repeated one would make the
 * section not parse, which is tested apart). */
function attributeMarkup(attributes: [string, string][]): string {
  const seen = new Set<string>();
  return attributes
    .filter(([name]) => !seen.has(name.toLowerCase()) && seen.add(name.toLowerCase()))
    .map(([name, value]) => ` ${name}="${escapeXml(value)}"`)
    .join("");
}

function serialize(node: Node_ | string, inSvg: boolean): string {
  if (typeof node === "string") return escapeXml(node);
  const prefix = inSvg && node.tag !== "svg" ? "svg:" : "";
  const attributes = attributeMarkup(node.attributes);
  const svg = inSvg || node.tag === "svg";
  const open = node.tag === "svg" ? `svg:svg` : `${prefix}${node.tag}`;
  return `<${open}${attributes}>${node.children.map((c) => serialize(c, svg)).join("")}</${open}>`;
}

function xhtmlSection(head: Node_[], body: Node_[]): string {
  return (
    `<?xml version="1.0"?><html xmlns="${XHTML_NS}" xmlns:svg="${SVG_NS}" xmlns:xlink="${XLINK_NS}"><head><title>T</title>` +
    `${head.map((n) => serialize(n, false)).join("")}</head><body>${body.map((n) => serialize(n, false)).join("")}</body></html>`
  );
}

function svgSection(children: Node_[], rootAttributes: [string, string][]): string {
  const attributes = attributeMarkup(rootAttributes);
  return `<svg xmlns="${SVG_NS}" xmlns:svg="${SVG_NS}" xmlns:xlink="${XLINK_NS}"${attributes}>${children.map((c) => serialize(c, true)).join("")}</svg>`;
}

const LOADING = new Set(["src", "poster", "background", "data", "srcset", "lowsrc", "dynsrc"]);
const URL_ATTRIBUTES = new Set([...LOADING, "href", "xlink:href", "action", "formaction"]);
const bare = (value: string) => value.replace(/[\u0000-\u0020]/g, "").toLowerCase();
const outside = (value: string) => /^(?:[a-z][a-z0-9+.-]*:|[\\/]{2})/.test(bare(value)) && !/^(?:blob|data|asset):/.test(bare(value));
const FORBIDDEN = new Set(["script", "base", "iframe", "frame", "frameset", "object", "embed", "applet", "form", "portal", "animate", "set", "animatetransform", "animatemotion", "foreignobject", "handler"]);

/** Everything in `doc` that could run code or load from outside, as texts
 * naming the fault; empty when the document is clean. */
function faults(doc: Document): string[] {
  const found: string[] = [];
  const metas = [...doc.getElementsByTagName("meta")];
  if (metas.some((m) => m.getAttribute("content") !== SECTION_POLICY)) found.push("a meta of the book's");
  for (const element of doc.getElementsByTagName("*")) {
    const name = element.localName.toLowerCase();
    if (FORBIDDEN.has(name)) found.push(`element ${name}`);
    if (name === "link" && !/^(?:blob|data):/i.test(element.getAttribute("href") ?? "")) found.push("a link to outside");
    for (const attribute of element.attributes) {
      const attr = attribute.name.toLowerCase();
      const value = attribute.value;
      if (attr.startsWith("on")) found.push(`handler ${attr}`);
      if (URL_ATTRIBUTES.has(attr) && /^(?:java|vb)script:/.test(bare(value))) found.push(`script URL in ${attr}`);
      const loads = LOADING.has(attr) || (/(?:^|:)href$/.test(attr) && name !== "a");
      if (loads && outside(value)) found.push(`outside load in ${name}.${attr}`);
      if (attr === "style" && /url\(\s*["']?\s*(?:[a-z][a-z0-9+.-]*:|\/\/)/i.test(value) && !/url\(\s*["']?\s*(?:blob|data):/i.test(value)) found.push("outside url() in style");
    }
    if (name === "style") {
      const sheet = element.textContent ?? "";
      for (const [, target] of sheet.matchAll(/(?:url\(\s*["']?|@import\s+["'])([^"')]*)/gi)) if (outside(target!)) found.push("outside load in a stylesheet");
    }
  }
  return found;
}

function checkPage(out: { text: string; type: string }): void {
  const doc = new DOMParser().parseFromString(out.text, out.type as DOMParserSupportedType);
  expect(doc.getElementsByTagName("parsererror")).toHaveLength(0);
  expect(faults(doc)).toEqual([]);
  if (out.type !== "image/svg+xml") {
    const first = doc.head?.firstElementChild;
    expect(first?.getAttribute("http-equiv")).toBe("Content-Security-Policy");
    expect(first?.getAttribute("content")).toBe(SECTION_POLICY);
  }
}

describe("the e-book sanitiser on generated sections", () => {
  it("lets no script, handler, javascript: URL, <base>, refresh or outside load through an XHTML or HTML section", () => {
    const nodes = fc.array(tree(HTML_TAGS), { maxLength: 4 });
    fc.assert(
      fc.property(nodes, nodes, fc.constantFrom("application/xhtml+xml", "text/html"), (head, body, type) => {
        checkPage(sanitizeSection(xhtmlSection(head, body), type));
      }),
      { numRuns: 400 },
    );
  }, 60_000);

  it("does the same for SVG, shown as a spine page or as a section's image", () => {
    fc.assert(
      fc.property(fc.array(tree(SVG_TAGS), { maxLength: 4 }), fc.array(attribute, { maxLength: 3 }), fc.boolean(), (children, root, page) => {
        const out = sanitizeSection(svgSection(children, root), "image/svg+xml", { page });
        expect(out.type).toBe(page ? "application/xhtml+xml" : "image/svg+xml");
        checkPage(out);
      }),
      { numRuns: 400 },
    );
  }, 60_000);
});
