// Sanitising an e-book's sections before they are shown. A book is outside
// input: its markup is rebuilt from an allowlist (DOMPurify, with HTML, SVG
// and MathML profiles), and every (X)HTML section gets a content-security
// policy of its own, so nothing in a book frame can run code, load from the
// network or reach the page's command bridge.
import DOMPurify, { type Config } from "dompurify";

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

const CONFIG: Config = {
  WHOLE_DOCUMENT: true,
  RETURN_DOM: true,
  USE_PROFILES: { html: true, svg: true, svgFilters: true, mathMl: true },
  // Stylesheets of the book (already blob: URLs) and the SVG link attribute.
  ADD_TAGS: ["link"],
  ADD_ATTR: ["xlink:href", "epub:type", "rel", "xml:lang", "lang"],
  // Nested browsing contexts, plug-ins, forms, document-wide overrides and
  // SVG animations (which can rewrite a link's target) never survive.
  FORBID_TAGS: ["script", "iframe", "frame", "frameset", "object", "embed", "applet", "base", "meta", "form", "animate", "set", "animateMotion", "animateTransform", "foreignObject", "noscript", "portal"],
  FORBID_ATTR: ["srcdoc", "formaction", "action", "ping"],
  ALLOWED_URI_REGEXP: ALLOWED_URI,
  ALLOW_DATA_ATTR: false,
};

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
 * unchanged. */
export function sanitizeSection(text: string, type: string): SanitizedSection {
  const base = baseType(type);
  if (!MARKUP_TYPES.has(base)) return { text, type };
  installHooks();
  let parsedAs = base;
  let doc = new DOMParser().parseFromString(text, base as DOMParserSupportedType);
  if (base !== "text/html" && parseError(doc)) {
    parsedAs = "text/html";
    doc = new DOMParser().parseFromString(text, "text/html");
  }
  const root = doc.documentElement;
  const isSvg = root.namespaceURI === "http://www.w3.org/2000/svg";
  const cleaned = DOMPurify.sanitize(root, { ...CONFIG, RETURN_DOM: true }) as HTMLElement;
  if (isSvg) {
    const svg = cleaned.querySelector("svg");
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
