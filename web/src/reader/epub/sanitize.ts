// Sanitising an e-book's sections before they are shown. A book is outside
// input: its markup is rebuilt from an allowlist (DOMPurify, with HTML, SVG
// and MathML profiles), and every (X)HTML section gets a content-security
// policy of its own, so nothing in a book frame can run code, load from the
// network or reach the page's command bridge.
import DOMPurify, { type Config } from "dompurify";
import { DEFERRED_HREF, DEFERRED_SRC } from "./deferred_pictures";
import { turnBeforeStep } from "./long_section_pacing";
import { flattenDeepNesting } from "./nesting";

/** The policy put at the top of every (X)HTML section: no scripts, no
 * plug-ins, loads only from the book's own blob: and data: URLs and the
 * asset scheme. */
export const SECTION_POLICY =
  "default-src 'none'; script-src 'none'; object-src 'none'; frame-src 'none'; form-action 'none'; base-uri 'none'; " +
  "img-src blob: data: asset:; media-src blob: data: asset:; font-src blob: data: asset:; style-src blob: data: asset: 'unsafe-inline'";

const MARKUP_TYPES = new Set(["application/xhtml+xml", "text/html", "application/xml", "text/xml", "image/svg+xml"]);

/** Book URLs kept: web and mail links, the book's blob: and data: resources,
 * and relative links inside the book. Everything else (javascript:,
 * vbscript:, file:…) is dropped. */
const ALLOWED_URI = /^(?:(?:https?|mailto|blob|data):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

/** Elements a section never keeps: nested browsing contexts, plug-ins,
 * forms, document-wide overrides and SVG animations (which can rewrite a
 * link's target). */
export const REMOVED_ELEMENTS = ["script", "iframe", "frame", "frameset", "object", "embed", "applet", "base", "meta", "form", "animate", "set", "animateMotion", "animateTransform", "foreignObject", "noscript", "portal"];

const CONFIG: Config = {
  WHOLE_DOCUMENT: true,
  RETURN_DOM: true,
  USE_PROFILES: { html: true, svg: true, svgFilters: true, mathMl: true },
  // Stylesheets of the book (already blob: URLs), the SVG link attribute and
  // the references of pictures loaded once shown (only ever looked up among
  // the book's own files).
  ADD_TAGS: ["link"],
  ADD_ATTR: ["xlink:href", "epub:type", "rel", "xml:lang", "lang", DEFERRED_SRC, DEFERRED_HREF],
  FORBID_TAGS: REMOVED_ELEMENTS,
  // srcset is dropped as well: the book's loader rewrites src but not srcset,
  // so a srcset can only ever name something outside the book.
  FORBID_ATTR: ["srcdoc", "formaction", "action", "ping", "srcset"],
  ALLOWED_URI_REGEXP: ALLOWED_URI,
  ALLOW_DATA_ATTR: false,
};

/** Attributes that make the section load what they name. */
const LOADING_ATTRS = new Set(["src", "poster", "background", "data", "lowsrc", "dynsrc"]);

/** Whether `url` names something outside the book: any scheme but the
 * book's own blob: and data: resources and the asset scheme, or a
 * scheme-relative //host. Control characters and spaces are ignored, as
 * URL parsing ignores them. */
export function isOutsideUrl(url: string): boolean {
  const bare = url.replace(/[\u0000-\u0020]/g, "").toLowerCase();
  return /^(?:[a-z][a-z0-9+.-]*:|[\\/]{2})/.test(bare) && !/^(?:blob|data|asset):/.test(bare);
}

/** `css` without the url(…) and @import of anything outside the book. */
export function withoutOutsideLoads(css: string): string {
  // An unquoted target runs to the first ")", as a browser reads it.
  const target = String.raw`(?:"([^"]*)"|'([^']*)'|([^"'\s]*?))`;
  const outside = (...groups: (string | undefined)[]) => isOutsideUrl(groups.find((g) => g !== undefined) ?? "");
  return css
    .replace(new RegExp(String.raw`@import\s+(?:url\(\s*${target}\s*\)|${target})[^;]*;?`, "gi"), (whole, a, b, c, d, e) => (outside(a, b, c, d, e) ? "" : whole))
    .replace(new RegExp(String.raw`url\(\s*${target}\s*\)`, "gi"), (whole, a, b, c) => (outside(a, b, c) ? "none" : whole));
}

let hooked = false;
function installHooks(): void {
  if (hooked) return;
  hooked = true;
  DOMPurify.addHook("uponSanitizeElement", (node, data) => {
    // A stylesheet link is all a <link> may be, and only to the book itself.
    if (data.tagName === "link" && node instanceof Element) {
      const rel = (node.getAttribute("rel") ?? "").toLowerCase();
      const href = node.getAttribute("href") ?? "";
      if (!rel.split(/\s+/).includes("stylesheet") || !/^(?:blob|data):/i.test(href)) node.parentNode?.removeChild(node);
    }
    if (data.tagName === "style" && node.textContent) node.textContent = withoutOutsideLoads(node.textContent);
  });
  // A link is a navigation, not a load; nothing else may make the section
  // fetch from outside the book. The section policy
  // forbids such loads too; this keeps them out of the markup itself.
  DOMPurify.addHook("uponSanitizeAttribute", (node, data) => {
    const name = data.attrName.toLowerCase();
    if (name === "style") {
      data.attrValue = withoutOutsideLoads(data.attrValue);
      return;
    }
    const link = (name === "href" || name === "xlink:href") && node.localName.toLowerCase() !== "a";
    if ((LOADING_ATTRS.has(name) || link) && isOutsideUrl(data.attrValue)) data.keepAttr = false;
  });
}

function baseType(type: string): string {
  return type.split(";")[0]!.trim().toLowerCase();
}

export function isMarkupType(type: string): boolean {
  return MARKUP_TYPES.has(baseType(type));
}

function parseError(doc: Document): boolean {
  return doc.getElementsByTagName("parsererror").length > 0 || !doc.documentElement;
}

export interface SanitizedSection {
  text: string;
  type: string;
}

/** The section `text` of media type `type`, rebuilt from the allowlist.
 * Markup that does not parse as its type is read as HTML (so it is
 * sanitised either way) and answered as text/html. Other types pass
 * unchanged. With `page` (a spine section rather than an image a section
 * shows) an SVG document is answered as an XHTML page holding it, so it
 * carries the section policy and the paginator, which lays out an HTML
 * body, can show it. */
export function sanitizeSection(text: string, type: string, options: { page?: boolean } = {}): SanitizedSection {
  const steps = sanitizingSteps(text, type, options);
  let step = steps.next();
  while (!step.done) step = steps.next();
  return step.value;
}

/** `sanitizeSection`, the page given its turn before each of its three
 * steps (parsing, cleaning, writing the text again) when `text` is long. */
export async function sanitizeSectionPaced(text: string, type: string, options: { page?: boolean } = {}): Promise<SanitizedSection> {
  const steps = sanitizingSteps(text, type, options);
  for (;;) {
    await turnBeforeStep(text);
    const step = steps.next();
    if (step.done) return step.value;
  }
}

function* sanitizingSteps(text: string, type: string, { page = false }: { page?: boolean }): Generator<void, SanitizedSection> {
  const base = baseType(type);
  if (!MARKUP_TYPES.has(base)) return { text, type };
  installHooks();
  let parsedAs = base;
  let doc = new DOMParser().parseFromString(text, base as DOMParserSupportedType);
  if (base !== "text/html" && parseError(doc)) {
    parsedAs = "text/html";
    doc = new DOMParser().parseFromString(text, "text/html");
  }
  yield;
  const root = doc.documentElement;
  const isSvg = root.namespaceURI === "http://www.w3.org/2000/svg";
  const cleaned = DOMPurify.sanitize(root, { ...CONFIG, RETURN_DOM: true }) as HTMLElement;
  yield;
  flattenDeepNesting(cleaned);
  if (isSvg) {
    const svg = cleaned.querySelector("svg");
    if (page) return { text: svgPage(svg), type: "application/xhtml+xml" };
    return { text: svg ? new XMLSerializer().serializeToString(svg) : "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", type: "image/svg+xml" };
  }
  injectPolicy(cleaned);
  if (parsedAs === "text/html") return { text: "<!DOCTYPE html>\n" + cleaned.outerHTML, type: "text/html" };
  return { text: new XMLSerializer().serializeToString(cleaned), type: parsedAs === "image/svg+xml" ? "application/xhtml+xml" : parsedAs };
}

function injectPolicy(html: HTMLElement): void {
  const doc = html.ownerDocument;
  let head = html.querySelector("head");
  if (!head) {
    head = doc.createElementNS("http://www.w3.org/1999/xhtml", "head");
    html.insertBefore(head, html.firstChild);
  }
  const meta = doc.createElementNS("http://www.w3.org/1999/xhtml", "meta");
  meta.setAttribute("http-equiv", "Content-Security-Policy");
  meta.setAttribute("content", SECTION_POLICY);
  head.insertBefore(meta, head.firstChild);
}

const XHTML_NS = "http://www.w3.org/1999/xhtml";

/** An XHTML page whose body is the (already sanitised) `svg`, scaled to fit
 * the page, with the section policy first in its head. */
function svgPage(svg: Element | null): string {
  const doc = document.implementation.createDocument(XHTML_NS, "html", null);
  const html = doc.documentElement;
  const head = doc.createElementNS(XHTML_NS, "head");
  const style = doc.createElementNS(XHTML_NS, "style");
  style.textContent = "html, body { margin: 0; padding: 0; height: 100%; } body > svg { display: block; width: 100%; height: 100%; }";
  head.append(doc.createElementNS(XHTML_NS, "title"), style);
  const body = doc.createElementNS(XHTML_NS, "body");
  if (svg) body.append(doc.importNode(svg, true));
  html.append(head, body);
  injectPolicy(html as unknown as HTMLElement);
  return new XMLSerializer().serializeToString(doc);
}
