// Citation markers: the bracketed passage numbers such as [3] or [2][5] with
// which a model answer cites the numbered passages of its prompt. Earlier
// answers lose their markers before they are shown to the model again (their
// numbers point at another prompt's passages); a new answer's markers are
// read, the cited passages picked, and the markers renumbered so that the
// stored answer's [k] names the k-th element of its citation list.
//
// Calling order for one answer: parse_citation_markers with the whole answer
// and the number of passages the prompt was built from, then
// pick_passages_by_index and renumber_citation_markers with that same list.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "repo/chat_records.h"
#include "repo/passages.h"

namespace stackmere::llm {

// Removes every bracket pair whose whole inside is one or more ASCII digits;
// everything else, the white space around a removed marker included, stays.
// An unclosed "[" at the end is written back as it was.
std::string strip_citation_markers(std::string_view text);

// The distinct passage numbers the answer cites, 1 to `passage_count`, in the
// order they first appear. "[" always starts a new candidate, so "[[3]" cites
// 3; "[03]" cites 3; "[2, 5]" and "[+1]" cite nothing.
std::vector<uint64_t> parse_citation_markers(std::string_view answer, uint64_t passage_count);

// One citation per cited number, in the list's order: citation k (1-based)
// is a copy of passage number cited[k-1]. Every number must lie between 1 and
// passages.size() (parse_citation_markers guarantees it).
std::vector<repo::Citation> pick_passages_by_index(const std::vector<uint64_t>& cited,
                                                   const std::vector<repo::Passage>& passages);

// Rewrites each marker whose number is in `cited` to its 1-based position
// there; markers of other numbers and every other character are kept as
// written.
std::string renumber_citation_markers(std::string_view answer, const std::vector<uint64_t>& cited);

// An answer ready to store: its text with the markers renumbered, and the
// citations its markers now name.
struct CitedAnswer {
  std::string content;
  std::vector<repo::Citation> citations;
};

// The three steps above, in their order, for one complete answer over the
// passages its prompt was built from. The content is not trimmed.
CitedAnswer resolve_citations(std::string_view answer, const std::vector<repo::Passage>& passages);

}  // namespace stackmere::llm
