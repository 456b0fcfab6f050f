// See notebooks.h.
#include "repo/notebooks.h"

#include <unordered_map>

#include "base/ids.h"
#include "base/unicode_text.h"
#include "repo/column_reads.h"
#include "repo/document_files.h"
#include "repo/live_card_counts.h"
#include "repo/review_due_index.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxCovers = 4;

AppError notebook_not_found(const std::string& id) { return AppError::not_found("notebook " + id); }

// id, title, created_at, modified_at, card_count, due_count, document_count,
// auto_document_id: the column order of every notebook query here.
Result<Notebook> notebook_from_row(const db::Statement& row) {
  Notebook nb;
  SM_TRY_ASSIGN(nb.id, read_text(row, 0));
  SM_TRY_ASSIGN(nb.title, read_text(row, 1));
  SM_TRY_ASSIGN(nb.created_at, read_int(row, 2));
  SM_TRY_ASSIGN(nb.modified_at, read_int(row, 3));
  SM_TRY_ASSIGN(nb.card_count, read_int(row, 4));
  SM_TRY_ASSIGN(nb.due_count, read_int(row, 5));
  SM_TRY_ASSIGN(nb.document_count, read_int(row, 6));
  SM_TRY_ASSIGN(nb.auto_document_id, read_opt_text(row, 7));
  return nb;
}

constexpr const char* kLiveCardCount =
    "(SELECT count(*) FROM cards c WHERE c.notebook_id = n.id AND c.deleted_at IS NULL)";

// A stored notebook by one condition over `n`, with its live-card count and
// the other counts 0; none when no row matches.
Result<std::optional<Notebook>> find_notebook(db::Connection& conn, const std::string& from_where,
                                              const std::string& param) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(std::string("SELECT n.id, n.title, n.created_at, n.modified_at, ") +
                                                kLiveCardCount + ", 0, 0, n.auto_document_id " + from_where));
  stmt.bind(1, param);
  SM_TRY_ASSIGN(bool found, stmt.step());
  if (!found) return std::optional<Notebook>();
  SM_TRY_ASSIGN(Notebook nb, notebook_from_row(stmt));
  return std::optional<Notebook>(std::move(nb));
}

Status touch_notebook(db::Connection& conn, const std::string& id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.prepare("UPDATE notebooks SET modified_at = ?2 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, now_millis());
  return stmt.run();
}

}  // namespace

Json notebook_json(const Notebook& nb) {
  Json out = Json::object();
  // Page contract: keys and order.
  out["id"] = nb.id;
  out["title"] = nb.title;
  out["createdAt"] = nb.created_at;
  out["modifiedAt"] = nb.modified_at;
  out["cardCount"] = nb.card_count;
  out["dueCount"] = nb.due_count;
  out["documentCount"] = nb.document_count;
  out["coverPaths"] = nb.cover_paths;
  out["autoDocumentId"] = nb.auto_document_id ? Json(*nb.auto_document_id) : Json(nullptr);
  return out;
}

namespace {

// The due count of every notebook with a due card, in one pass over the
// states in the order they were stored (each state's card looked up by id):
// what the review due index holds, counted without building it.
Result<std::unordered_map<std::string, int64_t>> plain_due_counts(db::Connection& conn, int64_t now) {
  std::unordered_map<std::string, int64_t> counts;
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("SELECT c.notebook_id, count(*) FROM main.review_states rs NOT INDEXED "
                            "JOIN main.cards c ON c.id = rs.card_id AND c.deleted_at IS NULL "
                            "WHERE rs.suspended = 0 AND rs.due <= ?1 GROUP BY c.notebook_id"));
  stmt.bind(1, now);
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::optional<std::string> notebook_id, read_opt_text(stmt, 0));
    SM_TRY_ASSIGN(int64_t due, read_int(stmt, 1));
    if (notebook_id) counts[*notebook_id] = due;
  }
  return counts;
}

Result<std::vector<Notebook>> notebook_summaries_in_snapshot(db::Connection& conn, const fs::path& data_dir,
                                                             int64_t now) {
  std::vector<Notebook> list;
  std::unordered_map<std::string, size_t> index_by_id;
  // Each card count is one kept number. Each due count is one range of the
  // review due index when this connection has it (the review page's reads
  // build it too) or once this list is read again; the connection's first
  // list counts all in one pass instead (about 16 ms at 50,000 cards, an
  // eighth of building the index): that list is the first screen's read
  // after a start, and a build there held up every other read of the screen.
  SM_TRY(ensure_live_card_counts(conn, MirrorUse::Read));
  SM_TRY_ASSIGN(bool indexed, has_review_due_index(conn));
  if (!indexed) {
    SM_TRY_ASSIGN(bool listed_before, read_made_before(conn, "notebook_list_read"));
    if (listed_before) {
      SM_TRY(ensure_review_due_index(conn));
      indexed = true;
    }
  }
  {
    SM_TRY_ASSIGN(db::Statement stmt,
                  conn.cached(std::string("SELECT n.id, n.title, n.created_at, n.modified_at, "
                                          "coalesce((SELECT k.cards FROM notebook_live_cards k "
                                          "WHERE k.notebook_id = n.id), 0) AS card_count, ") +
                              (indexed ? "(SELECT count(*) FROM review_due_index d WHERE d.notebook_id = n.id "
                                         "AND d.due <= ?1)"
                                       : "0") +
                              " AS due_count, "
                              "(SELECT count(*) FROM notebook_documents nd WHERE nd.notebook_id = n.id) "
                              "AS document_count, "
                              "n.auto_document_id FROM notebooks n "
                              "WHERE n.auto_document_id IS NULL OR card_count > 0 "
                              "ORDER BY n.modified_at DESC"));
    if (indexed) stmt.bind(1, now);
    while (true) {
      SM_TRY_ASSIGN(bool row, stmt.step());
      if (!row) break;
      SM_TRY_ASSIGN(Notebook nb, notebook_from_row(stmt));
      index_by_id.emplace(nb.id, list.size());
      list.push_back(std::move(nb));
    }
  }
  if (!indexed) {
    SM_TRY_ASSIGN(auto due_counts, plain_due_counts(conn, now));
    for (Notebook& nb : list) {
      auto it = due_counts.find(nb.id);
      if (it != due_counts.end()) nb.due_count = it->second;
    }
  }
  // Only well-formed metadata whose cover is text names a cover; anything
  // else (damaged text, another JSON shape) is read as no cover rather than
  // failing the list. The nested CASE keeps json_type from ever seeing
  // malformed JSON.
  SM_TRY_ASSIGN(db::Statement covers,
                conn.cached("SELECT nd.notebook_id, "
                            "CASE WHEN json_valid(d.metadata) THEN "
                            "CASE WHEN json_type(d.metadata, '$.cover') = 'text' "
                            "THEN json_extract(d.metadata, '$.cover') END END AS cover "
                            "FROM notebook_documents nd JOIN documents d ON d.id = nd.document_id "
                            "WHERE cover IS NOT NULL ORDER BY d.added_at"));
  fs::path folder = covers_dir(data_dir);
  while (true) {
    SM_TRY_ASSIGN(bool row, covers.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::string notebook_id, read_text(covers, 0));
    auto it = index_by_id.find(notebook_id);
    if (it == index_by_id.end()) continue;
    std::vector<std::string>& paths = list[it->second].cover_paths;
    if (paths.size() >= kMaxCovers) continue;
    SM_TRY_ASSIGN(std::string cover, read_text(covers, 1));
    paths.push_back(path_text(folder / cover));
  }
  return list;
}

}  // namespace

Result<std::vector<Notebook>> notebook_summaries(db::Connection& conn, const fs::path& data_dir, int64_t now) {
  return read_through_mirrors(conn, [&] { return notebook_summaries_in_snapshot(conn, data_dir, now); });
}

Result<Notebook> insert_notebook(db::Connection& conn, const std::string& title) {
  Notebook nb;
  nb.id = new_uuid_v7();
  nb.title = title;
  nb.created_at = nb.modified_at = now_millis();
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, ?2, ?3, ?3)"));
  stmt.bind(1, nb.id).bind(2, nb.title).bind(3, nb.created_at);
  SM_TRY(stmt.run());
  return nb;
}

Status retitle_notebook(db::Connection& conn, const std::string& id, const std::string& title) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("UPDATE notebooks SET title = ?2, modified_at = ?3 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, text::trim(title)).bind(3, now_millis());
  SM_TRY(stmt.run());
  if (conn.changes() == 0) return notebook_not_found(id);
  return {};
}

Status purge_notebook(db::Connection& conn, const std::string& id) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  // What the cards own goes before the cards; the cards and memberships
  // before the notebook, whose canvas views and chat threads follow by
  // cascade.
  //
  // Each card deleted makes SQLite look for the rows whose foreign keys name
  // it, and two of those columns (cards.parent_card_id, card_links.to_card_id)
  // have no index it can use (the parent index leaves deleted cards out), so
  // every card cost a scan of every card in the library: 10,000 cards among
  // 50,000 took 100 s. Whole indexes on the two columns live only inside
  // this transaction; the schema that commits is the one that began.
  struct Step {
    const char* sql;
    bool takes_id;
  };
  static const Step kSteps[] = {
      {"DELETE FROM review_logs WHERE card_id IN (SELECT id FROM cards WHERE notebook_id = ?1)", true},
      {"DELETE FROM review_states WHERE card_id IN (SELECT id FROM cards WHERE notebook_id = ?1)", true},
      {"DELETE FROM card_tags WHERE card_id IN (SELECT id FROM cards WHERE notebook_id = ?1)", true},
      {"DELETE FROM card_links WHERE from_card_id IN (SELECT id FROM cards WHERE notebook_id = ?1) "
       "OR to_card_id IN (SELECT id FROM cards WHERE notebook_id = ?1)",
       true},
      {"CREATE INDEX purge_cards_parent ON cards(parent_card_id)", false},
      {"CREATE INDEX purge_card_links_to ON card_links(to_card_id)", false},
      {"DELETE FROM cards WHERE notebook_id = ?1", true},
      {"DROP INDEX purge_cards_parent", false},
      {"DROP INDEX purge_card_links_to", false},
      {"DELETE FROM notebook_documents WHERE notebook_id = ?1", true},
      {"DELETE FROM notebooks WHERE id = ?1", true},
  };
  for (const Step& step : kSteps) {
    SM_TRY_ASSIGN(db::Statement stmt, conn.prepare(step.sql));
    if (step.takes_id) stmt.bind(1, id);
    SM_TRY(stmt.run());
  }
  if (conn.changes() == 0) return notebook_not_found(id);
  return tx.commit();
}

Status link_document_to_notebook(db::Connection& conn, const std::string& notebook_id,
                                 const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("INSERT OR IGNORE INTO notebook_documents (notebook_id, document_id) VALUES (?1, ?2)"));
  stmt.bind(1, notebook_id).bind(2, document_id);
  SM_TRY(stmt.run());
  return touch_notebook(conn, notebook_id);
}

Status unlink_document_from_notebook(db::Connection& conn, const std::string& notebook_id,
                                     const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement owner, conn.prepare("SELECT auto_document_id FROM notebooks WHERE id = ?1"));
  owner.bind(1, notebook_id);
  SM_TRY_ASSIGN(bool found, owner.step());
  if (found) {
    SM_TRY_ASSIGN(std::optional<std::string> auto_document, read_opt_text(owner, 0));
    if (auto_document && *auto_document == document_id)
      return AppError::invalid_input("this notebook belongs to the document and cannot release it");
  }
  SM_TRY_ASSIGN(db::Statement del,
                conn.prepare("DELETE FROM notebook_documents WHERE notebook_id = ?1 AND document_id = ?2"));
  del.bind(1, notebook_id).bind(2, document_id);
  SM_TRY(del.run());
  if (conn.changes() == 0) return AppError::not_found("document " + document_id + " in notebook " + notebook_id);
  return touch_notebook(conn, notebook_id);
}

Result<Notebook> notebook_for_document(db::Connection& conn, const std::string& document_id,
                                       const std::string& document_title) {
  SM_TRY_ASSIGN(std::optional<Notebook> last,
                find_notebook(conn,
                              "FROM documents d JOIN notebooks n ON n.id = d.last_notebook_id "
                              "JOIN notebook_documents nd ON nd.notebook_id = n.id AND nd.document_id = d.id "
                              "WHERE d.id = ?1",
                              document_id));
  if (last) return std::move(*last);
  SM_TRY_ASSIGN(std::optional<Notebook> own,
                find_notebook(conn, "FROM notebooks n WHERE n.auto_document_id = ?1 ORDER BY n.created_at, n.id",
                              document_id));
  if (own) return std::move(*own);

  Notebook nb;
  nb.id = new_uuid_v7();
  nb.title = document_title;
  nb.created_at = nb.modified_at = now_millis();
  nb.auto_document_id = document_id;
  SM_TRY_ASSIGN(db::Statement insert,
                conn.prepare("INSERT INTO notebooks (id, title, created_at, modified_at, auto_document_id) "
                             "VALUES (?1, ?2, ?3, ?3, ?4)"));
  insert.bind(1, nb.id).bind(2, nb.title).bind(3, nb.created_at).bind(4, document_id);
  SM_TRY(insert.run());
  SM_TRY_ASSIGN(db::Statement attach,
                conn.prepare("INSERT OR IGNORE INTO notebook_documents (notebook_id, document_id) VALUES (?1, ?2)"));
  attach.bind(1, nb.id).bind(2, document_id);
  SM_TRY(attach.run());
  return nb;
}

Result<std::vector<Document>> list_documents_for_notebook(db::Connection& conn, const fs::path& data_dir,
                                                          const std::string& notebook_id) {
  // The membership table has no column named like a document column, so
  // the shared column list needs no qualifying.
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached(std::string("SELECT ") + kDocumentColumns +
                            ", (SELECT count(*) FROM cards c WHERE c.notebook_id = ?1 "
                            "AND c.document_id = documents.id AND c.deleted_at IS NULL) AS card_count "
                            "FROM documents JOIN notebook_documents nd ON nd.document_id = documents.id "
                            "WHERE nd.notebook_id = ?1 ORDER BY documents.added_at"));
  stmt.bind(1, notebook_id);
  return documents_from_rows(stmt, data_dir);
}

}  // namespace stackmere::repo
