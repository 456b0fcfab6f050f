// Passages: the unit the assistant retrieves and cites. This file holds the
// `Passage` record with its JSON forms, hybrid retrieval over a set of
// documents (a full-text ranking and a vector ranking of the stored chunks,
// fused by reciprocal rank), the passages of one document's page range for
// chapter summaries, and the folding of chunks that follow each other in a
// book into one passage.
//
// Not here: making the question's vector (llm/embeddings.h) and the rank
// arithmetic itself (repo/passage_ranking.h).
//
// Threading: the functions that take a connection must be called while
// holding the database mutex; none locks on its own. The others are pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/passage_ranking.h"

namespace stackmere::repo {

struct Passage {
  std::string chunk_id;                // the passage's first chunk
  std::string document_id;
  std::string title;                   // the document's title
  std::optional<std::string> heading;  // the heading the passage opens in
  int64_t page_start = 0;
  int64_t page_end = 0;
  std::string text;
  int64_t ord = 0;                     // reading order of the first chunk

  bool operator==(const Passage&) const = default;
};

// Page contract, also stored inside answer citations: chunkId, documentId,
// title, heading (null when none), pageStart, pageEnd, text, ord.
Json passage_to_json(const Passage& passage);

// Reads a passage back from its JSON form: `heading` may be absent or null;
// every other key is required with its type; other keys are ignored.
// Failure: InvalidInput "missing field `{key}`" or "invalid type of field
// `{key}`". (Keys given twice must be refused by whoever parses the text.)
Result<Passage> passage_from_json(const Json& value);

// An inclusive range of pages (or e-book section units).
struct PageRange {
  int64_t from = 0;
  int64_t to = 0;
};

// The passages of the listed documents that best answer `question`, best
// first: the full-text ranking of the question's terms and, when
// `query_vector` is given, the cosine ranking of the vectors stored under
// `model`, each cut to 40, fused, cut to `limit`, read back (chunks gone
// since are skipped) and folded with merge_adjacent_passages. With a
// `range`, only chunks overlapping it count. No ids or a limit of 0: an
// empty list without touching the database. Failure: Database.
Result<std::vector<Passage>> hybrid_passage_search(db::Connection& conn, const std::vector<std::string>& document_ids,
                                                   const std::optional<PageRange>& range, const std::string& question,
                                                   const std::optional<std::vector<float>>& query_vector,
                                                   const std::string& model, size_t limit);

// The steps of hybrid_passage_search, for a caller that scores the vectors
// elsewhere and holds the database mutex only around each: the full-text
// ranking (none without a term or without ids), the vector ranking read and
// scored from the stored rows, and the fused ranking read back and folded.
Result<std::vector<std::string>> keyword_passage_ranking(db::Connection& conn,
                                                        const std::vector<std::string>& document_ids,
                                                        const std::optional<PageRange>& range,
                                                        const std::string& question);
Result<RankedChunks> stored_vector_ranking(db::Connection& conn, const std::vector<std::string>& document_ids,
                                           const std::optional<PageRange>& range, const std::vector<float>& query,
                                           const std::string& model);
Result<std::vector<Passage>> fused_passages(db::Connection& conn, const RankedChunks& fused);

// Every chunk of one document whose pages overlap from..to, in reading order,
// folded in pairs. With a chapter title, when the first passage starts before
// `from`, it is cut to begin at the title's first occurrence (compared
// without white space and case) and its pageStart moved up to min(pageEnd,
// from); a title not found leaves it whole. Failure: Database.
Result<std::vector<Passage>> chunks_in_page_range(db::Connection& conn, const std::string& document_id, int64_t from,
                                                  int64_t to, const std::optional<std::string>& chapter_title);

// Folds each passage into the first earlier one of the same document whose
// `ord` is one away, removing the text the two chunks share (the longest
// tail of the earlier equal to the head of the later). A folded passage keeps
// the smaller ord, chunk id and heading (else the other's), the outer page
// bounds, and the position where its first part appeared.
std::vector<Passage> merge_adjacent_passages(std::vector<Passage> passages);

// The text folded from the earlier chunk `first` and the later `second`.
std::string join_overlapping(const std::string& first, const std::string& second);

}  // namespace stackmere::repo
