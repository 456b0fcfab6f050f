// Cleaning a document title made from a file name: the clutter download
// sites and file naming leave at the end ("[site.com]", "- ", an unclosed
// bracket) comes off, and a trailing bracketed name that looks like an author
// becomes an author suggestion.
//
// The rules are regular expressions with JavaScript's own semantics: `\s` is
// Unicode white space, `\w` and `\b` are ASCII-only. Pure: nothing here
// touches the backend or the page.

export interface CleanedTitle {
  title: string;
  /** A name found in a trailing bracket, offered as the author. */
  authorCandidate?: string;
}

/** A trailing bracketed list of web-domain-like words: "(site.org)",
 * "[a.com, b.net]". */
const DOMAIN_GROUP = /[([]\s*(?:[\w-]+\.[a-z]{2,}(?:\s*[,;/|]\s*)?)+\s*[)\]]\s*$/i;
/** White space, hyphens, en and em dashes, underscores, commas, semicolons
 * and full stops at the end. */
const TRAILING_SEPARATORS = /[\s\-–—_,;.]+$/;
/** A trailing group of 2 to 60 characters without brackets. */
const TRAILING_GROUP = /\s*[([]([^()[\]]{2,60})[)\]]\s*$/;
/** Words that make a bracketed group an edition or volume, not a name. */
const NOT_A_NAME = /\d|\b(?:ed|eds|edition|vol|volume|part|rev|revised|trans|translated)\b/i;

const MIN_TITLE_LENGTH = 3;
const MAX_AUTHOR_WORDS = 4;

function withoutTrailingSeparators(text: string): string {
  return text.replace(TRAILING_SEPARATORS, "");
}

/** Applies `step` unless its result would be empty. */
function unlessEmptied(text: string, step: (text: string) => string): string {
  const next = step(text);
  return next === "" ? text : next;
}

function withoutSiteSuffixes(text: string): string {
  let current = text;
  let previous: string;
  do {
    previous = current;
    current = unlessEmptied(current, (t) => t.replace(DOMAIN_GROUP, ""));
    current = unlessEmptied(current, withoutTrailingSeparators);
  } while (current !== previous && current !== "");
  return current;
}

function withoutUnclosedBracket(text: string): string {
  const open = Math.max(text.lastIndexOf("("), text.lastIndexOf("["));
  if (open < 0) return text;
  const rest = text.slice(open + 1);
  if (rest.includes(")") || rest.includes("]")) return text;
  const cut = withoutTrailingSeparators(text.slice(0, open));
  return cut.length >= MIN_TITLE_LENGTH ? cut : text;
}

function splitTrailingAuthor(text: string): CleanedTitle {
  const match = TRAILING_GROUP.exec(text);
  if (!match) return { title: text };
  const candidate = (match[1] ?? "").trim();
  // A group of blanks names nobody.
  if (candidate === "") return { title: text };
  const words = candidate.split(/\s+/).length;
  if (words > MAX_AUTHOR_WORDS || NOT_A_NAME.test(candidate)) return { title: text };
  const title = withoutTrailingSeparators(text.slice(0, match.index));
  if (title.length < MIN_TITLE_LENGTH) return { title: text };
  return { title, authorCandidate: candidate };
}

/** The cleaned title and, when found, an author candidate. A text that is
 * only white space comes back unchanged. */
export function cleanDocumentTitle(text: string): CleanedTitle {
  const collapsed = text.replace(/\s+/g, " ").trim();
  if (collapsed === "") return { title: text };
  const cleaned = splitTrailingAuthor(withoutUnclosedBracket(withoutSiteSuffixes(collapsed)));
  if (cleaned.title === "") return { title: text };
  return cleaned;
}
