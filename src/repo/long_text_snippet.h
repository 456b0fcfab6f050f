// Snippets of texts too long for FTS5's snippet(): its search for the best
// window scores a window at every hit by walking every hit again, so a column
// with n hits costs n² (a 1 MB note repeating one word held the database
// mutex for ten minutes). This module finds the window in one pass over the
// text instead, reading tokens the way FTS5's unicode61 tokenizer does
// (letters, numbers and private-use characters; case folded; Latin
// diacritics removed) closely enough for choosing and marking a window. The
// queries keep FTS5's own snippet() for texts up to kLongSnippetTextChars, so
// ordinary cards and pages show exactly FTS5's choice.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stackmere::repo {

// Texts (all snippet columns of a row together) with more characters than
// this get their snippet from long_text_snippet. A column of this length
// holds at most a few thousand tokens, which FTS5 scores in well under a
// tenth of a second.
inline constexpr size_t kLongSnippetTextChars = 16 * 1024;

struct SnippetMarkers {
  std::string_view open;      // put before each hit
  std::string_view close;     // and after it
  std::string_view ellipsis;  // where the text was cut
};

// FTS5's snippet() of one row for the user's `query`, read into words as
// build_match_query reads it (each word a phrase whose last token is a
// prefix), over `columns` (all of them, as snippet() with column -1): the
// same choice of column and window of `window_tokens` tokens (scored, centred
// and preferring sentence starts as FTS5 does), hits marked with `markers`,
// the ellipsis where the text was cut. With no hit anywhere, the start of the
// first column.
std::string long_text_snippet(const std::vector<std::string_view>& columns, std::string_view query,
                              const SnippetMarkers& markers, size_t window_tokens);

}  // namespace stackmere::repo
