// Implementation of the chunk vector store; see chunk_embeddings.h.
#include "repo/chunk_embeddings.h"

#include <bit>
#include <cstring>

#include "base/unicode_text.h"
#include "repo/column_reads.h"
#include "repo/record_json.h"
#include "repo/id_list.h"

namespace stackmere::repo {

// Moves embedding vectors between memory and the chunk_embeddings table. An embedding run takes
// the chunks without a vector from pending_embedding_chunks, each with its text from
// chunk_embedding_text, and passes the finished vectors to upsert_chunk_embeddings, which turns
// them into blobs with encode_vector. The stored_vectors functions read those blobs back through
// decode_vector. Queries that return the same columns share one SELECT text and one read loop, so
// a change to a column list must be matched by the column numbers in its loop.
Json embedding_coverage_to_json(const EmbeddingCoverage& coverage) {
  Json out = Json::object();
  append_field(out, "chunks", coverage.chunks);      // page contract
  append_field(out, "embedded", coverage.embedded);  // page contract
  return out;
}

// Stored vectors keep no trace of the text they were made from: the pending query only looks for a
// missing row. Changing this layout therefore does not make embedded chunks pending again, and old
// and new vectors would be mixed under one model.
std::string chunk_embedding_text(std::string_view title, const std::optional<std::string>& heading,
                                 std::string_view text) {
  std::string out(title);
  const std::string trimmed = heading ? text::trim(*heading) : std::string();
  if (!trimmed.empty()) out += " \u2014 " + trimmed;
  out += "\n\n";
  out += text;
  return out;
}

std::vector<uint8_t> encode_vector(const std::vector<float>& vector) {
  std::vector<uint8_t> out;
  out.reserve(vector.size() * 4);
  for (float component : vector) {
    const uint32_t bits = std::bit_cast<uint32_t>(component);
    // The low byte goes first whatever the machine's own order: 1.0f has the bits 0x3f800000 and
    // is stored as 00 00 80 3f.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
  }
  return out;
}

std::vector<float> decode_vector(const uint8_t* data, size_t size) {
  std::vector<float> out;
  if constexpr (std::endian::native == std::endian::little) {
    // The stored order is the machine's own: one copy.
    out.resize(size / 4);
    // SQLite hands out a null pointer for a blob of no bytes, and memcpy must not be given null
    // even for a length of 0.
    if (!out.empty()) std::memcpy(out.data(), data, out.size() * 4);
    return out;
  }
  out.reserve(size / 4);
  // Testing i + 4 keeps the last read inside the data: with 10 bytes the groups at 0 and 4 are
  // read, and 8 + 4 > 10 ends the loop with two components.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    // Each byte is widened to uint32_t before its shift; as a promoted int, a byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    const uint32_t bits = uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 |
                          uint32_t{data[i + 3]} << 24;
    out.push_back(std::bit_cast<float>(bits));
  }
  return out;
}

namespace {

// The model test belongs to the join. In WHERE it would drop the chunks that have no vector, which
// are the ones wanted; here they stay as rows with a NULL e.chunk_id, and each query adds the test
// for that. ?1 is the model in all of them, so their own parameters start at ?2.
constexpr const char* kPendingColumns =
    "SELECT c.id, d.title, c.heading, c.text, c.document_id, c.ord\n"
    "FROM document_chunks c\n"
    "JOIN documents d ON d.id = c.document_id\n"
    "LEFT JOIN chunk_embeddings e ON e.chunk_id = c.id AND e.model = ?1\n";

// Appends to `out` and leaves what it holds, which lets two statements fill one list in turn.
// After a failure `out` may hold part of the rows, so callers return the error and drop the list.
Status read_pending(db::Statement& stmt, std::vector<PendingChunk>& out) {
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    PendingChunk chunk;
    SM_TRY_ASSIGN(chunk.chunk_id, read_text(stmt, 0));
    SM_TRY_ASSIGN(std::string title, read_text(stmt, 1));
    SM_TRY_ASSIGN(std::optional<std::string> heading, read_opt_text(stmt, 2));
    SM_TRY_ASSIGN(std::string text, read_text(stmt, 3));
    chunk.embedding_text = chunk_embedding_text(title, heading, text);
    SM_TRY_ASSIGN(chunk.position.document_id, read_text(stmt, 4));
    SM_TRY_ASSIGN(chunk.position.ord, read_int(stmt, 5));
    out.push_back(std::move(chunk));
  }
  return {};
}

}  // namespace

Result<std::vector<PendingChunk>> pending_embedding_chunks(db::Connection& conn,
                                                           const std::vector<std::string>& document_ids,
                                                           const std::string& model, size_t limit,
                                                           const std::optional<ChunkPosition>& after) {
  std::vector<PendingChunk> pending;
  if (document_ids.empty() || limit == 0) return pending;
  if (!after) {
    // The ids travel as one JSON text in ?3, so the SQL does not grow with the list. IN only tests
    // membership: an id listed twice does not return its chunks twice.
    SM_TRY_ASSIGN(db::Statement stmt, conn.prepare(std::string(kPendingColumns) + "WHERE c.document_id IN " +
                                                   in_id_list(3) +
                                                   " AND e.chunk_id IS NULL\n"
                                                   "ORDER BY c.document_id, c.ord\n"
                                                   "LIMIT ?2"));
    stmt.bind(1, model).bind(2, static_cast<int64_t>(limit)).bind(3, id_list_json(document_ids));
    SM_TRY(read_pending(stmt, pending));
    return pending;
  }
  // Past a position: the rest of its document by the (document_id, ord)
  // index, then the later documents of the list. One statement with a
  // row-value comparison would read every chunk before the position again.
  SM_TRY_ASSIGN(db::Statement rest, conn.prepare(std::string(kPendingColumns) +
                                                 "WHERE c.document_id = ?3 AND c.ord > ?4 AND e.chunk_id IS NULL\n"
                                                 "ORDER BY c.ord\n"
                                                 "LIMIT ?2"));
  rest.bind(1, model).bind(2, static_cast<int64_t>(limit)).bind(3, after->document_id).bind(4, after->ord);
  SM_TRY(read_pending(rest, pending));
  // Besides saving a query, this keeps the unsigned limit - pending.size() below greater than 0.
  if (pending.size() >= limit) return pending;
  // The `value > ?4` test must order ids the same way as ORDER BY c.document_id does, or a walk
  // from batch to batch would skip documents or meet them twice.
  SM_TRY_ASSIGN(db::Statement later,
                conn.prepare(std::string(kPendingColumns) +
                             "WHERE c.document_id IN (SELECT value FROM json_each(?3) WHERE value > ?4)"
                             " AND e.chunk_id IS NULL\n"
                             "ORDER BY c.document_id, c.ord\n"
                             "LIMIT ?2"));
  // Only the open part of the limit is asked for: with a limit of 16 and 5 chunks from the first
  // statement, ?2 is 11.
  later.bind(1, model)
      .bind(2, static_cast<int64_t>(limit - pending.size()))
      .bind(3, id_list_json(document_ids))
      .bind(4, after->document_id);
  SM_TRY(read_pending(later, pending));
  return pending;
}

// The conflict clause needs a unique key on (chunk_id, model). It updates the row in place, so a
// replaced vector keeps its row id: a reader already past that id in stored_vectors_after does not
// meet the new value there and has to fetch it with stored_vectors_with_rowids. If a chunk id
// occurs twice in `rows`, the later vector wins.
Status upsert_chunk_embeddings(db::Connection& conn, const std::string& model,
                               const std::vector<std::pair<std::string, std::vector<float>>>& rows) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  // Persisted: the columns of chunk_embeddings.
  SM_TRY_ASSIGN(db::Statement insert,
                conn.prepare("INSERT INTO chunk_embeddings (chunk_id, model, dims, vec) VALUES (?1, ?2, ?3, ?4)\n"
                             "ON CONFLICT(chunk_id, model) DO UPDATE SET dims = ?3, vec = ?4"));
  for (const auto& [chunk_id, vector] : rows) {
    const std::vector<uint8_t> blob = encode_vector(vector);
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
    // comes before the binds in each round.
    insert.reset();
    // An empty blob must still be a blob, not NULL: vec is NOT NULL.
    static const uint8_t kNoBytes = 0;
    SM_TRY(insert.bind(1, chunk_id)
               .bind(2, model)
               .bind(3, static_cast<int64_t>(vector.size()))
               .bind_blob(4, blob.empty() ? &kNoBytes : blob.data(), blob.size())
               .run());
  }
  return tx.commit();
}

// count(*) counts the joined rows and count(e.chunk_id) skips the NULL ones, so five chunks of
// which two have a vector give {5, 2}. The key on chunk and model allows at most one joined row
// per chunk, which keeps the first count a count of chunks.
Result<EmbeddingCoverage> embedding_counts(db::Connection& conn, const std::vector<std::string>& document_ids,
                                           const std::string& model) {
  EmbeddingCoverage coverage;
  if (document_ids.empty()) return coverage;
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("SELECT count(*), count(e.chunk_id)\n"
                             "FROM document_chunks c\n"
                             "LEFT JOIN chunk_embeddings e ON e.chunk_id = c.id AND e.model = ?1\n"
                             "WHERE c.document_id IN " +
                             in_id_list(2)));
  stmt.bind(1, model).bind(2, id_list_json(document_ids));
  // An aggregate without GROUP BY yields exactly one row even when no chunk matches, so unknown
  // ids come out as zeros.
  SM_TRY(stmt.step_row());
  SM_TRY_ASSIGN(coverage.chunks, read_int(stmt, 0));
  SM_TRY_ASSIGN(coverage.embedded, read_int(stmt, 1));
  return coverage;
}

namespace {

constexpr const char* kStoredVectorColumns =
    "SELECT e.rowid, e.chunk_id, c.document_id, c.page_start, c.page_end, e.vec\n"
    "FROM chunk_embeddings e\n"
    "JOIN document_chunks c ON c.id = e.chunk_id\n";

// Appends one VectorRow per result row. The stored dims column is not read; a vector's length
// follows from its blob alone, 12 bytes giving 3 components.
Status read_stored_vectors(db::Statement& stmt, std::vector<vectors::VectorRow>& out) {
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    vectors::VectorRow v;
    SM_TRY_ASSIGN(v.rowid, read_int(stmt, 0));
    SM_TRY_ASSIGN(v.chunk_id, read_text(stmt, 1));
    SM_TRY_ASSIGN(v.document_id, read_text(stmt, 2));
    SM_TRY_ASSIGN(v.page_start, read_int(stmt, 3));
    SM_TRY_ASSIGN(v.page_end, read_int(stmt, 4));
    // Read in place: a copy of 4 KB per row is the largest cost of a load.
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(stmt.raw(), 5));
    // The blob pointer is valid only until the statement moves on, so the components are copied
    // out before the next step. The pointer is fetched before the byte count, the order SQLite
    // advises.
    v.vector = decode_vector(blob, static_cast<size_t>(sqlite3_column_bytes(stmt.raw(), 5)));
    out.push_back(std::move(v));
  }
  return {};
}

}  // namespace

// Made for paging by key: pass the row id of the last row received as the next `after_rowid`. The
// comparison is strict, so that row is not returned again, and fewer rows than `limit` mean the
// end was reached.
Result<std::vector<vectors::VectorRow>> stored_vectors_after(db::Connection& conn, const std::string& model,
                                                             int64_t after_rowid, size_t limit) {
  std::vector<vectors::VectorRow> rows;
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(std::string(kStoredVectorColumns) +
                                                "WHERE e.model = ?1 AND e.rowid > ?2\n"
                                                "ORDER BY e.rowid\n"
                                                "LIMIT ?3"));
  stmt.bind(1, model).bind(2, after_rowid).bind(3, static_cast<int64_t>(limit));
  SM_TRY(read_stored_vectors(stmt, rows));
  return rows;
}

// The answer can be shorter than `rowids` and has its own order, so match entries by their rowid
// field and not by position.
Result<std::vector<vectors::VectorRow>> stored_vectors_with_rowids(db::Connection& conn, const std::string& model,
                                                                   const std::vector<int64_t>& rowids) {
  std::vector<vectors::VectorRow> rows;
  if (rowids.empty()) return rows;
  Json ids = Json::array();
  // Added as JSON numbers, the ids leave json_each as integers and compare directly with e.rowid.
  for (int64_t id : rowids) ids.push_back(id);
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached(std::string(kStoredVectorColumns) +
                            "WHERE e.model = ?1 AND e.rowid IN (SELECT value FROM json_each(?2))\n"
                            "ORDER BY e.rowid"));
  stmt.bind(1, model).bind(2, ids.dump());
  SM_TRY(read_stored_vectors(stmt, rows));
  return rows;
}

}  // namespace stackmere::repo
