// The full-text query builder: turns what the user typed into a safe FTS5
// MATCH text of quoted prefix terms joined with " AND ". The user's text is
// never handed to FTS5 as query syntax: every word is quoted, its own double
// quotes removed.
//
// A word with no letter or digit at all (such as "&" or "—") is left out: the
// tokenizer reads no token from it, and FTS5 treats such an empty phrase as
// matching nothing, which would make the whole AND query match nothing.
//
// Threading: pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stackmere::repo {

// True when the word holds a letter or digit: a code point with the Unicode
// Alphabetic property or of the categories Nd, Nl or No.
bool has_letter_or_digit(std::string_view word);

// The pieces between runs of Unicode White_Space, in order, empty ones skipped.
std::vector<std::string> query_words(std::string_view query);

// The words a search looks for, in order: each without its double quotes and
// NUL bytes; words that are empty afterwards or hold no letter or digit are
// skipped, and so is a word that came before (compared lower-cased).
std::vector<std::string> match_words(std::string_view query);

// Each of match_words written "word"*.
std::vector<std::string> fts_prefix_terms(std::string_view query);

// The terms joined with " AND "; none when there is no term.
std::optional<std::string> build_match_query(std::string_view query);

}  // namespace stackmere::repo
