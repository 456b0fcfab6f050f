// The style sheet given to the book's pages, rebuilt from the reader
// appearance: size, line height, typeface and tone.
import type { ReadingAppearance } from "../../lib/reading_appearance";

const TYPEFACES = {
  serif: 'Georgia, "Iowan Old Style", "Times New Roman", serif',
  sans: '"Inter Variable", Inter, "Segoe UI", system-ui, sans-serif',
} as const;

const TONES = {
  sepia: { background: "#f4ecd8", text: "#42382c", link: "#7a5a2e" },
  night: { background: "#14120f", text: "#e4ded3", link: "#9cc7e8" },
} as const;

const TEXT_ELEMENTS = "p, li, h1, h2, h3, h4, h5, h6, td, th, blockquote, dd, dt, figcaption, caption, pre, span, div, section, article";

export function bookStyles(a: ReadingAppearance): string {
  const rules = [
    // The serif face under everything: a book that names no font of its own
    // would otherwise get the engine's default, which is a serif in Chromium
    // and a sans in the window's WebKit. The book's own rules still win.
    // Contextual alternates off, so quoted code such as "<-" is not drawn
    // as an arrow by Inter.
    `html { font-family: ${TYPEFACES.serif}; font-size: ${a.fontSize}px; line-height: ${a.lineHeight}; hanging-punctuation: allow-end last; orphans: 2; widows: 2; font-feature-settings: "calt" 0; }`,
    `p, li, blockquote, dd { line-height: ${a.lineHeight}; }`,
    "[align=left] { text-align: left; } [align=right] { text-align: right; } [align=center] { text-align: center; } [align=justify] { text-align: justify; }",
    "pre { white-space: pre-wrap !important; }",
    "::highlight(tts-speaking) { background-color: rgba(130, 175, 255, 0.42); }",
    'aside[epub|type~="footnote"], aside[epub|type~="endnote"], aside[epub|type~="note"], aside[epub|type~="rearnote"] { display: none; }',
  ];
  if (a.tone !== "paper") {
    const tone = TONES[a.tone];
    rules.push(
      `html { background: ${tone.background} !important; color: ${tone.text} !important;${a.tone === "night" ? " color-scheme: dark;" : ""} }`,
      `body, ${TEXT_ELEMENTS} { background: transparent !important; color: inherit !important; }`,
      `a:any-link { color: ${tone.link} !important; }`,
    );
    if (a.tone === "night") rules.push("img, svg, video, picture { filter: brightness(0.82) contrast(1.02); }");
  }
  if (a.fontFamily !== "original") rules.push(`${TEXT_ELEMENTS} { font-family: ${TYPEFACES[a.fontFamily]} !important; }`);
  return "@namespace epub \"http://www.idpf.org/2007/ops\";\n" + rules.join("\n");
}
