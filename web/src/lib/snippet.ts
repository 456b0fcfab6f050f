// Search snippets: the backend wraps each hit in "[mark]" … "[/mark]" around
// text it does not escape. Screens show a snippet with the `Snippet`
// component (ui/snippet.tsx), which builds text nodes from `snippetParts`;
// `escapeSnippet` is the same reading as an HTML string, for the rare place
// that must hand HTML on (never for innerHTML of page content).

export interface SnippetPart {
  text: string;
  marked: boolean;
}

const OPEN = "[mark]";
const CLOSE = "[/mark]";

/** The snippet split into plain and marked runs, in order; empty runs are
 * left out. An opening marker without its closing one marks to the end. */
export function snippetParts(snippet: string): SnippetPart[] {
  const parts: SnippetPart[] = [];
  const push = (text: string, marked: boolean) => {
    if (text !== "") parts.push({ text, marked });
  };
  let rest = snippet;
  for (;;) {
    const open = rest.indexOf(OPEN);
    if (open < 0) break;
    push(rest.slice(0, open), false);
    rest = rest.slice(open + OPEN.length);
    const close = rest.indexOf(CLOSE);
    if (close < 0) {
      push(rest, true);
      return parts;
    }
    push(rest.slice(0, close), true);
    rest = rest.slice(close + CLOSE.length);
  }
  push(rest.split(CLOSE).join(""), false);
  return parts;
}

/** &, < and > as entities, then the markers as <mark> elements. */
export function escapeSnippet(snippet: string): string {
  return snippet
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replaceAll(OPEN, "<mark>")
    .replaceAll(CLOSE, "</mark>");
}
