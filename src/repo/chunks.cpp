// Implementation of the chunk store; see chunks.h.
#include "repo/chunks.h"

#include "base/ids.h"
#include "repo/column_reads.h"
#include "repo/document_text_rows.h"
#include "repo/id_list.h"
#include "repo/record_json.h"

namespace stackmere::repo {

// Replaces or clears a document's indexed chunks and reports how far each document is indexed and
// embedded. Both writers work inside one transaction and follow the same order:
// ensure_document_text_rows first, then the deletion of full-text rows, then the plain tables,
// with the commit last so that an early return stores nothing. document_index_states computes its
// figures from the tables on each call, and source_index_state_to_json shapes them for the page.
Status store_document_chunks(db::Connection& conn, const std::string& document_id,
                             const std::vector<text::DocumentChunk>& chunks) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(ensure_document_text_rows(conn));
  SM_TRY(delete_document_text_rows(conn, TextIndex::Chunks, document_id));
  SM_TRY_ASSIGN(db::Statement clear_rows, conn.prepare("DELETE FROM document_chunks WHERE document_id = ?1"));
  SM_TRY(clear_rows.bind(1, document_id).run());

  // With no chunks the inserts are skipped, but the commit below still has to run for the
  // deletions to take effect.
  if (!chunks.empty()) {
    // Persisted: the columns of document_chunks and document_chunks_fts.
    SM_TRY_ASSIGN(db::Statement insert_chunk,
                  conn.prepare("INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text, heading) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    SM_TRY_ASSIGN(db::Statement insert_fts,
                  conn.prepare("INSERT INTO document_chunks_fts (chunk_id, document_id, content) VALUES (?1, ?2, ?3)"));
    // Numbering restarts at 0 because the old rows are already gone. The outline and the
    // pending-embedding query both sort by this number, so it must follow the reading order of
    // `chunks`.
    int64_t ord = 0;
    for (const text::DocumentChunk& chunk : chunks) {
      // Ids are new on every store, even for unchanged text. Chunk ids kept from an earlier store
      // no longer match, and vectors, which are keyed by chunk id, have to be made again.
      const std::string id = new_uuid_v7();
      insert_chunk.reset();
      SM_TRY(insert_chunk.bind(1, id)
                 .bind(2, document_id)
                 .bind(3, ord)
                 .bind(4, chunk.page_start)
                 .bind(5, chunk.page_end)
                 .bind(6, chunk.text)
                 .bind(7, chunk.heading)
                 .run());
      insert_fts.reset();
      // The full-text row shares the chunk's id, which links a search hit to its chunk. Only the
      // text goes into it, so a word found just in the heading does not match here.
      SM_TRY(insert_fts.bind(1, id).bind(2, document_id).bind(3, chunk.text).run());
      // The call names the index and the document but no row, so keep it directly after the insert
      // it belongs to.
      SM_TRY(note_document_text_row(conn, TextIndex::Chunks, document_id));
      ++ord;
    }
  }
  return tx.commit();
}

Status clear_document_index(db::Connection& conn, const std::string& document_id) {
  static const char* const kStatements[] = {
      "DELETE FROM document_chunks WHERE document_id = ?1",
      "UPDATE documents SET content_indexed_at = NULL WHERE id = ?1",
  };
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(ensure_document_text_rows(conn));
  SM_TRY(delete_document_text_rows(conn, TextIndex::Pages, document_id));
  SM_TRY(delete_document_text_rows(conn, TextIndex::Chunks, document_id));
  // One loop can run these because each takes the document id as ?1 and nothing else; a statement
  // added to the list must do the same.
  for (const char* sql : kStatements) {
    SM_TRY_ASSIGN(db::Statement stmt, conn.prepare(sql));
    SM_TRY(stmt.bind(1, document_id).run());
  }
  return tx.commit();
}

namespace {

// The model names come back as a JSON array text rather than a comma-joined
// one, so a name that itself holds a comma stays one name.
Result<std::vector<std::string>> parse_model_list(const std::optional<std::string>& text) {
  std::vector<std::string> models;
  // NULL is read as no models. A document without vectors normally arrives as the text [] instead,
  // since json_group_array over no rows gives an empty array.
  if (!text) return models;
  try {
    Json parsed = Json::parse(*text);
    for (const Json& name : parsed)
      if (name.is_string()) models.push_back(name.get<std::string>());
  } catch (const Json::exception& e) {
    // The exception is turned into a Database error here, so callers have only the Result to
    // check.
    return AppError::database(std::string("unreadable model list: ") + e.what());
  }
  return models;
}

}  // namespace

// Each figure has its own subquery so that joins cannot multiply the counts: 3 chunks with vectors
// from 2 models would make 6 joined rows, but `chunks` stays 3. `embedded` is limited to the model
// in ?1 while `models` is not, so a document can list models and still have 0 embedded. Ids
// without a document give no entry; match results by document_id, not by position.
Result<std::vector<SourceIndexState>> document_index_states(db::Connection& conn,
                                                            const std::vector<std::string>& document_ids,
                                                            const std::string& model) {
  std::vector<SourceIndexState> states;
  if (document_ids.empty()) return states;
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("SELECT d.id, d.title, d.content_indexed_at, "
                             "(SELECT count(*) FROM document_chunks c WHERE c.document_id = d.id), "
                             "(SELECT count(*) FROM document_chunks c "
                             "JOIN chunk_embeddings e ON e.chunk_id = c.id AND e.model = ?1 "
                             "WHERE c.document_id = d.id), "
                             "(SELECT json_group_array(DISTINCT e.model) FROM document_chunks c "
                             "JOIN chunk_embeddings e ON e.chunk_id = c.id WHERE c.document_id = d.id) "
                             "FROM documents d WHERE d.id IN " + in_id_list(2) + " "
                             "ORDER BY d.title COLLATE NOCASE"));
  stmt.bind(1, model).bind(2, id_list_json(document_ids));
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SourceIndexState state;
    SM_TRY_ASSIGN(state.document_id, read_text(stmt, 0));
    SM_TRY_ASSIGN(state.title, read_text(stmt, 1));
    SM_TRY_ASSIGN(state.content_indexed_at, read_opt_int(stmt, 2));
    SM_TRY_ASSIGN(state.chunks, read_int(stmt, 3));
    SM_TRY_ASSIGN(state.embedded, read_int(stmt, 4));
    SM_TRY_ASSIGN(std::optional<std::string> models, read_opt_text(stmt, 5));
    SM_TRY_ASSIGN(state.models, parse_model_list(models));
    states.push_back(std::move(state));
  }
  return states;
}

Json source_index_state_to_json(const SourceIndexState& state) {
  // Page contract: these keys, in this order.
  Json out = Json::object();
  append_field(out, "documentId", state.document_id);
  append_field(out, "title", state.title);
  // The key is written even without a time, as null, so the page finds the same set of keys in
  // each object.
  append_field(out, "contentIndexedAt", state.content_indexed_at ? Json(*state.content_indexed_at) : Json(nullptr));
  append_field(out, "chunks", state.chunks);
  append_field(out, "embedded", state.embedded);
  append_field(out, "models", state.models);
  return out;
}

}  // namespace stackmere::repo
