// Implementation of the page-text index and its search; see content_search.h.
#include "repo/content_search.h"

#include <optional>
#include <string>

#include "base/unicode_text.h"
#include "repo/column_reads.h"
#include "repo/document_text_rows.h"
#include "repo/long_text_snippet.h"
#include "repo/match_query.h"
#include "repo/record_json.h"

namespace stackmere::repo {

Result<bool> is_document_indexed(db::Connection& conn, const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement query, conn.cached("SELECT content_indexed_at IS NOT NULL FROM documents WHERE id = ?1"));
  SM_TRY(query.bind(1, document_id).step_row());
  return query.get_int(0) != 0;
}

Status index_document_pages(db::Connection& conn, const std::string& document_id, const std::vector<PageRow>& pages,
                            int64_t indexed_at) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(ensure_document_text_rows(conn));
  SM_TRY(delete_document_text_rows(conn, TextIndex::Pages, document_id));
  // One prepared insert for every page. Persisted: the columns of document_pages_fts.
  SM_TRY_ASSIGN(db::Statement insert,
                conn.prepare("INSERT INTO document_pages_fts (document_id, page, content) VALUES (?1, ?2, ?3)"));
  insert.bind(1, document_id);
  for (const PageRow& page : pages) {
    if (text::is_blank(page.text)) continue;
    insert.reset();
    SM_TRY(insert.bind(2, page.page).bind(3, page.text).run());
    SM_TRY(note_document_text_row(conn, TextIndex::Pages, document_id));
  }
  SM_TRY_ASSIGN(db::Statement stamp, conn.prepare("UPDATE documents SET content_indexed_at = ?2 WHERE id = ?1"));
  SM_TRY(stamp.bind(1, document_id).bind(2, indexed_at).run());
  return tx.commit();
}

namespace {

// Page contract: the snippet shape the page shows ([mark]…[/mark], cut ends "…").
// Two columns: FTS5's snippet of a page of ordinary length, or else the
// page's text, whose snippet snippet_of makes in one pass.
const std::string kPageSnippet =
    "CASE WHEN length(content) <= " + std::to_string(kLongSnippetTextChars) +
    " THEN snippet(document_pages_fts, 2, '[mark]', '[/mark]', '\xE2\x80\xA6', 14) END, "
    "CASE WHEN length(content) > " + std::to_string(kLongSnippetTextChars) + " THEN content END";

// The snippet from the two columns of kPageSnippet starting at `col`.
Result<std::string> snippet_of(const db::Statement& row, int col, std::string_view query) {
  if (!row.is_null(col)) return read_text(row, col);
  SM_TRY_ASSIGN(std::string content, read_text(row, col + 1));
  return long_text_snippet({content}, query, {"[mark]", "[/mark]", "\xE2\x80\xA6"}, 14);
}

// Every matching page whose document row exists, with its title: joins the
// documents table for each matching page before ranking.
Result<std::vector<ContentSearchHit>> joined_search(db::Connection& conn, std::string_view query,
                                                    const std::string& match, int64_t limit) {
  std::vector<ContentSearchHit> hits;
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("SELECT f.document_id, d.title, f.page, " + kPageSnippet +
                            " FROM document_pages_fts f JOIN documents d ON d.id = f.document_id "
                            "WHERE document_pages_fts MATCH ?1 "
                            "ORDER BY bm25(document_pages_fts) LIMIT ?2"));
  stmt.bind(1, match).bind(2, limit);
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    ContentSearchHit hit;
    SM_TRY_ASSIGN(hit.document_id, read_text(stmt, 0));
    SM_TRY_ASSIGN(hit.title, read_text(stmt, 1));
    SM_TRY_ASSIGN(hit.page, read_int(stmt, 2));
    SM_TRY_ASSIGN(hit.snippet, snippet_of(stmt, 3, query));
    hits.push_back(std::move(hit));
  }
  return hits;
}

}  // namespace

Result<std::vector<ContentSearchHit>> search_page_text(db::Connection& conn, std::string_view query, int64_t limit) {
  std::vector<ContentSearchHit> hits;
  std::optional<std::string> match = build_match_query(query);
  if (!match) return hits;
  // A short query matches nearly every page, so the titles are looked up only
  // for the ranked hits answered, not joined to every matching page. A page
  // whose document row is gone is never a hit; when one ranks among these,
  // the joined query answers instead, so such pages never take a hit's place.
  SM_TRY_ASSIGN(db::Statement ranked,
                conn.cached("SELECT document_id, page, " + kPageSnippet +
                            " FROM document_pages_fts WHERE document_pages_fts MATCH ?1 "
                            "ORDER BY bm25(document_pages_fts) LIMIT ?2"));
  SM_TRY_ASSIGN(db::Statement title, conn.cached("SELECT title FROM documents WHERE id = ?1"));
  ranked.bind(1, *match).bind(2, limit);
  while (true) {
    SM_TRY_ASSIGN(bool row, ranked.step());
    if (!row) break;
    ContentSearchHit hit;
    SM_TRY_ASSIGN(hit.document_id, read_text(ranked, 0));
    SM_TRY_ASSIGN(hit.page, read_int(ranked, 1));
    SM_TRY_ASSIGN(hit.snippet, snippet_of(ranked, 2, query));
    title.reset();
    title.bind(1, hit.document_id);
    SM_TRY_ASSIGN(bool found, title.step());
    if (!found) return joined_search(conn, query, *match, limit);
    SM_TRY_ASSIGN(hit.title, read_text(title, 0));
    hits.push_back(std::move(hit));
  }
  return hits;
}

Json content_search_hit_to_json(const ContentSearchHit& hit) {
  // Page contract: these keys, in this order.
  Json out = Json::object();
  append_field(out, "documentId", hit.document_id);
  append_field(out, "title", hit.title);
  append_field(out, "page", hit.page);
  append_field(out, "snippet", hit.snippet);
  return out;
}

}  // namespace stackmere::repo
