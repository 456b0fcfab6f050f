// Implementation of passage retrieval and folding; see passages.h.
#include "repo/passages.h"

#include <algorithm>
#include <unordered_map>

#include "base/unicode_text.h"
#include "repo/chunk_embeddings.h"
#include "repo/column_reads.h"
#include "repo/passage_ranking.h"
#include "repo/record_json.h"
#include "repo/id_list.h"

namespace stackmere::repo {

namespace {

// Finds stored document chunks in SQLite and turns them into passages. A search takes a full-text
// ranking and, when a query vector is given, a vector ranking. Both yield chunk ids, which are
// fused, read back in one query, put into fused order again and folded where they are neighbours.
// The page-range reading has no ranking and goes from rows in reading order straight to the same
// folding, then may cut the first passage at a chapter title. Nothing is kept between calls.
constexpr const char* kPassageColumns =
    "SELECT c.id, c.document_id, d.title, c.heading, c.page_start, c.page_end, c.text, c.ord\n"
    "FROM document_chunks c\n"
    "JOIN documents d ON d.id = c.document_id\n";

// The column numbers follow the select list of kPassageColumns, so a column added or moved there
// has to change here as well. Only the heading is read as optional.
Result<Passage> read_passage(const db::Statement& row) {
  Passage p;
  SM_TRY_ASSIGN(p.chunk_id, read_text(row, 0));
  SM_TRY_ASSIGN(p.document_id, read_text(row, 1));
  SM_TRY_ASSIGN(p.title, read_text(row, 2));
  SM_TRY_ASSIGN(p.heading, read_opt_text(row, 3));
  SM_TRY_ASSIGN(p.page_start, read_int(row, 4));
  SM_TRY_ASSIGN(p.page_end, read_int(row, 5));
  SM_TRY_ASSIGN(p.text, read_text(row, 6));
  SM_TRY_ASSIGN(p.ord, read_int(row, 7));
  return p;
}

// Keeps the order in which the statement delivers its rows; callers that need another order have
// to arrange it themselves.
Result<std::vector<Passage>> read_passages(db::Statement& stmt) {
  std::vector<Passage> passages;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(Passage p, read_passage(stmt));
    passages.push_back(std::move(p));
  }
  return passages;
}

Result<std::vector<std::string>> keyword_ranking(db::Connection& conn, const std::vector<std::string>& document_ids,
                                                 const std::optional<PageRange>& range, const std::string& match) {
  // Two ranges overlap when each starts no later than the other ends. For pages 3 to 5, a chunk on
  // pages 2 to 3 counts and one on page 6 does not.
  const std::string range_filter =
      range ? " AND chunk_id IN (SELECT id FROM document_chunks WHERE page_end >= ?4 AND page_start <= ?5)" : "";
  // bm25 gives better matches lower numbers, so the plain ascending order puts the best chunk
  // first and the limit drops the weakest.
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("SELECT chunk_id FROM document_chunks_fts\n"
                             "WHERE document_chunks_fts MATCH ?1 AND document_id IN " +
                             in_id_list(3) + range_filter + "\nORDER BY bm25(document_chunks_fts) LIMIT ?2"));
  stmt.bind(1, match).bind(2, static_cast<int64_t>(kRankingDepth)).bind(3, id_list_json(document_ids));
  // Parameters 4 and 5 are in the SQL only when the range filter was added, so they are bound
  // under the same condition.
  if (range) stmt.bind(4, range->from).bind(5, range->to);
  std::vector<std::string> ids;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::string id, read_text(stmt, 0));
    ids.push_back(std::move(id));
  }
  return ids;
}

// Byte offsets of the character boundaries of `s`, the end included.
std::vector<size_t> char_boundaries(std::string_view s) {
  // The leading 0 makes the list one longer than the character count: "aß" gives 0, 1, 3, and an
  // empty string gives just 0. Entry k is therefore the byte length of the first k characters.
  std::vector<size_t> bounds{0};
  size_t i = 0;
  while (i < s.size()) {
    text::next_code_point(s, i);
    bounds.push_back(i);
  }
  return bounds;
}

// Folds `p` into `e`, where the two are adjacent chunks of one document.
void fold_into(Passage& e, Passage&& p) {
  // Arrival order says nothing about reading order, since ranked hits may come in either way
  // round. The ords decide whose text goes first.
  const bool e_first = e.ord < p.ord;
  // These are references into `e` and `p`, not copies. Every merged value is therefore worked out
  // into a local before the first write to `e`, or a later step would read fields already
  // overwritten.
  Passage& earlier = e_first ? e : p;
  Passage& later = e_first ? p : e;
  std::string text = join_overlapping(earlier.text, later.text);
  std::optional<std::string> heading = earlier.heading ? earlier.heading : later.heading;
  std::string chunk_id = earlier.chunk_id;
  const int64_t page_start = std::min(e.page_start, p.page_start);
  const int64_t page_end = std::max(e.page_end, p.page_end);
  const int64_t ord = std::min(e.ord, p.ord);
  e.text = std::move(text);
  e.heading = std::move(heading);
  e.chunk_id = std::move(chunk_id);
  e.page_start = page_start;
  e.page_end = page_end;
  // The lower ord is what later adjacency tests see. After folding 5 and 6 the passage counts as
  // 5, so 7 is no longer its neighbour.
  e.ord = ord;
}

// Each character of `s` outside White_Space, fully lower-cased, with the byte
// position in `s` of the character it came from.
std::vector<std::pair<char32_t, size_t>> match_key(std::string_view s) {
  // One character may lower-case to several code points; each gets the same `start`, so a match
  // always maps back to the beginning of a whole character. "a B" gives (a, 0) and (b, 2), the
  // space leaving a gap in the positions.
  std::vector<std::pair<char32_t, size_t>> key;
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const char32_t c = text::next_code_point(s, i);
    if (text::is_white_space(c)) continue;
    const std::string lower = text::to_lower(s.substr(start, i - start));
    size_t j = 0;
    while (j < lower.size()) key.emplace_back(text::next_code_point(lower, j), start);
  }
  return key;
}

}  // namespace

Json passage_to_json(const Passage& p) {
  // Page contract and stored citation format: these keys, in this order.
  Json out = Json::object();
  append_field(out, "chunkId", p.chunk_id);
  append_field(out, "documentId", p.document_id);
  append_field(out, "title", p.title);
  append_field(out, "heading", json_text(p.heading));
  append_field(out, "pageStart", p.page_start);
  append_field(out, "pageEnd", p.page_end);
  append_field(out, "text", p.text);
  append_field(out, "ord", p.ord);
  return out;
}

// Fields are checked in the order below and the first bad one ends the read, so the error names a
// single key. No partly filled passage is returned.
Result<Passage> passage_from_json(const Json& value) {
  if (!value.is_object()) return AppError::invalid_input("a passage must be an object");
  auto text_field = [&value](const char* key, std::string& out) -> Status {
    auto it = value.find(key);
    if (it == value.end()) return AppError::invalid_input(std::string("missing field `") + key + "`");
    if (!it->is_string()) return AppError::invalid_input(std::string("invalid type of field `") + key + "`");
    out = it->get<std::string>();
    return {};
  };
  auto int_field = [&value](const char* key, int64_t& out) -> Status {
    auto it = value.find(key);
    if (it == value.end()) return AppError::invalid_input(std::string("missing field `") + key + "`");
    // An unsigned value past the signed range would wrap: refused like a wrong type.
    const bool too_large = it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX);
    // A number stored as a fraction is refused too, even 2.0, because only JSON integers pass.
    if (!it->is_number_integer() || too_large) {
      return AppError::invalid_input(std::string("invalid type of field `") + key + "`");
    }
    out = it->get<int64_t>();
    return {};
  };
  Passage p;
  SM_TRY(text_field("chunkId", p.chunk_id));
  SM_TRY(text_field("documentId", p.document_id));
  SM_TRY(text_field("title", p.title));
  // Absent and null both leave the heading empty; any other non-string value is an error and is
  // not treated as none.
  if (auto it = value.find("heading"); it != value.end() && !it->is_null()) {
    if (!it->is_string()) return AppError::invalid_input("invalid type of field `heading`");
    p.heading = it->get<std::string>();
  }
  SM_TRY(int_field("pageStart", p.page_start));
  SM_TRY(int_field("pageEnd", p.page_end));
  SM_TRY(text_field("text", p.text));
  SM_TRY(int_field("ord", p.ord));
  return p;
}

// Finds the longest shared stretch, drops it from `second` and joins the rest with one space. With
// "One two. Three four." and "Three four. Five.", the lengths from 17 down to 12 fail and 11
// matches "Three four.", leaving "Five." to append.
std::string join_overlapping(const std::string& first, const std::string& second) {
  const std::vector<size_t> a = char_boundaries(first);
  const std::vector<size_t> b = char_boundaries(second);
  const size_t a_chars = a.size() - 1, b_chars = b.size() - 1;
  size_t overlap_bytes = 0;
  // Counting down makes the first match the longest one. Lengths are in characters so that neither
  // side is ever split inside a multi-byte character: "straße" is 6 characters but 7 bytes.
  for (size_t k = std::min(a_chars, b_chars); k > 0; --k) {
    const size_t tail_start = a[a_chars - k];
    const size_t head_len = b[k];
    // Equal character counts can differ in bytes, so the sizes are compared before the contents.
    if (first.size() - tail_start == head_len && first.compare(tail_start, head_len, second, 0, head_len) == 0) {
      overlap_bytes = head_len;
      break;
    }
  }
  // Trimming waits until the overlap has been measured on the untouched texts. It lets the single
  // space below replace whatever white space stood at the seam.
  const std::string head = text::trim_end(first);
  const std::string rest = text::trim_start(std::string_view(second).substr(overlap_bytes));
  // Nothing is left when `second` lies wholly within the tail of `first`; returning here avoids a
  // trailing space.
  if (rest.empty()) return head;
  if (head.empty()) return rest;
  return head + " " + rest;
}

std::vector<Passage> merge_adjacent_passages(std::vector<Passage> passages) {
  std::vector<Passage> out;
  out.reserve(passages.size());
  for (Passage& p : passages) {
    // The search covers all passages kept so far, not just the last, because neighbours may be
    // ranks apart. Since a fold keeps the lower ord, 5, 6, 7 becomes 5+6 and 7, while 7, 6, 5
    // folds into one.
    auto adjacent = std::find_if(out.begin(), out.end(), [&p](const Passage& e) {
      return e.document_id == p.document_id && (e.ord - p.ord == 1 || p.ord - e.ord == 1);
    });
    if (adjacent == out.end())
      out.push_back(std::move(p));
    else
      fold_into(*adjacent, std::move(p));
  }
  return out;
}

Result<std::vector<std::string>> keyword_passage_ranking(db::Connection& conn,
                                                        const std::vector<std::string>& document_ids,
                                                        const std::optional<PageRange>& range,
                                                        const std::string& question) {
  if (document_ids.empty()) return std::vector<std::string>{};
  // A question made up only of punctuation can yield no expression, and then there is nothing to
  // look up.
  std::optional<std::string> match = passage_match_expression(question);
  if (!match) return std::vector<std::string>{};
  return keyword_ranking(conn, document_ids, range, *match);
}

Result<RankedChunks> stored_vector_ranking(db::Connection& conn, const std::vector<std::string>& document_ids,
                                           const std::optional<PageRange>& range, const std::vector<float>& query,
                                           const std::string& model) {
  // The range takes parameters 3 and 4 here, not 4 and 5 as in keyword_ranking, because this query
  // has no limit parameter before the id list.
  const std::string range_filter = range ? " AND c.page_end >= ?3 AND c.page_start <= ?4" : "";
  // There is no LIMIT or ORDER BY: the score is computed outside SQL, so every vector stored under
  // the model for these documents is read before ranking. Vectors of different models are not
  // comparable, hence the filter on model.
  SM_TRY_ASSIGN(db::Statement stmt, conn.prepare("SELECT c.id, e.vec\n"
                                                 "FROM chunk_embeddings e\n"
                                                 "JOIN document_chunks c ON c.id = e.chunk_id\n"
                                                 "WHERE e.model = ?1 AND c.document_id IN " +
                                                 in_id_list(2) + range_filter));
  stmt.bind(1, model).bind(2, id_list_json(document_ids));
  if (range) stmt.bind(3, range->from).bind(4, range->to);
  RankedChunks scored;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::string id, read_text(stmt, 0));
    const std::vector<uint8_t> blob = stmt.get_blob(1);
    scored.emplace_back(std::move(id), cosine_score(query, decode_vector(blob.data(), blob.size())));
  }
  return rank_by_score(std::move(scored));
}

Result<std::vector<Passage>> fused_passages(db::Connection& conn, const RankedChunks& fused) {
  if (fused.empty()) return std::vector<Passage>{};
  std::vector<std::string> fused_ids;
  for (const auto& [id, score] : fused) fused_ids.push_back(id);
  SM_TRY_ASSIGN(db::Statement stmt, conn.prepare(std::string(kPassageColumns) + "WHERE c.id IN " + in_id_list(1)));
  stmt.bind(1, id_list_json(fused_ids));
  SM_TRY_ASSIGN(std::vector<Passage> rows, read_passages(stmt));
  // The map points into `rows`, which must not grow or be moved from while it is in use.
  std::unordered_map<std::string, Passage*> by_id;
  for (Passage& row : rows) by_id.emplace(row.chunk_id, &row);
  std::vector<Passage> ordered;
  // The IN query promises no order, so the ranking is restored by walking `fused`. An id whose
  // chunk has since been deleted has no row and is passed over.
  for (const auto& [id, score] : fused) {
    auto it = by_id.find(id);
    if (it != by_id.end()) ordered.push_back(*it->second);
  }
  // Folding comes after the ordering, so a merged passage stands at the rank of its better chunk.
  return merge_adjacent_passages(std::move(ordered));
}

Result<std::vector<Passage>> hybrid_passage_search(db::Connection& conn, const std::vector<std::string>& document_ids,
                                                   const std::optional<PageRange>& range, const std::string& question,
                                                   const std::optional<std::vector<float>>& query_vector,
                                                   const std::string& model, size_t limit) {
  if (document_ids.empty() || limit == 0) return std::vector<Passage>{};
  SM_TRY_ASSIGN(std::vector<std::string> keyword, keyword_passage_ranking(conn, document_ids, range, question));
  // Stays empty without a query vector, and the fusion then rests on the keyword ranking alone.
  RankedChunks by_vector;
  if (query_vector) {
    SM_TRY_ASSIGN(by_vector, stored_vector_ranking(conn, document_ids, range, *query_vector, model));
  }
  // The limit counts chunks before folding, so fewer passages than `limit` may come back even when
  // enough chunks matched.
  return fused_passages(conn, fuse_rankings(keyword, by_vector, limit));
}

Result<std::vector<Passage>> chunks_in_page_range(db::Connection& conn, const std::string& document_id, int64_t from,
                                                  int64_t to, const std::optional<std::string>& chapter_title) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare(std::string(kPassageColumns) +
                             "WHERE c.document_id = ?1 AND c.page_end >= ?2 AND c.page_start <= ?3\n"
                             "ORDER BY c.ord"));
  stmt.bind(1, document_id).bind(2, from).bind(3, to);
  SM_TRY_ASSIGN(std::vector<Passage> rows, read_passages(stmt));
  std::vector<Passage> passages = merge_adjacent_passages(std::move(rows));
  // Only a first passage that begins before the range can carry the end of the previous chapter;
  // one that starts on `from` or later is left whole.
  if (chapter_title && !passages.empty() && passages.front().page_start < from) {
    Passage& first = passages.front();
    const auto title_key = match_key(*chapter_title);
    const auto text_key = match_key(first.text);
    // An empty key, from a blank title, would match at the very start and move the page number
    // without any title having been found.
    if (!title_key.empty()) {
      auto found = std::search(text_key.begin(), text_key.end(), title_key.begin(), title_key.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; });
      if (found != text_key.end()) {
        // The key holds byte positions of the original text, so the cut keeps its case and
        // spacing. Heading, chunk id and ord stay those of the first chunk, even though its
        // opening text is gone.
        first.text = text::trim_start(std::string_view(first.text).substr(found->second));
        first.page_start = std::min(first.page_end, from);
      }
    }
  }
  return passages;
}

}  // namespace stackmere::repo
