// The clean form of captured excerpt text: one space between words, line-end
// hyphenation joined, soft hyphens, zero-width and control characters gone,
// paragraphs separated by exactly one blank line. The page applies its own
// twin of this rule before it sends a new excerpt; the backend uses this one
// to repair excerpts stored before the rule existed.
//
// Inputs are UTF-8. Bytes that are not valid UTF-8 are kept as they are
// (never replaced), so repairing a stored text loses nothing.
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace stackmere::text {

// CR LF and lone CR become LF; invisible characters are removed; lines are
// grouped into paragraphs at blank lines; each paragraph is cleaned; empty
// paragraphs are dropped; the rest are joined with "\n\n". Cannot fail. The
// result never begins or ends with white space.
std::string normalize_paragraphs(std::string_view text);

// Removes U+00AD, U+0000–U+0008, U+000B–U+001F, U+007F–U+009F,
// U+200B–U+200D, U+2060 and U+FEFF. Tab and line feed stay.
std::string strip_invisible_chars(std::string_view text);

// One paragraph (lines joined by LF): white-space runs become one space and
// the ends are trimmed; a hyphen between a lower-case letter and white space
// followed by a lower-case letter is dropped with that white space, joining
// the word halves. May return an empty text.
std::string clean_paragraph(std::string_view paragraph);

}  // namespace stackmere::text
