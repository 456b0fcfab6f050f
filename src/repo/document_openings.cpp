// The document openings of a connection; see document_openings.h.
#include "repo/document_openings.h"

namespace stackmere::repo {

namespace {

// Every trigger drops the row of the ids it touches and puts it back from
// the new values, so no order of writes (an id changed, a REPLACE that fires
// no delete trigger) leaves a row the file does not give.
constexpr char kDocumentOpeningsBuildSql[] = R"sql(
CREATE TEMP TABLE document_openings (document_id TEXT PRIMARY KEY, opened_at INTEGER) WITHOUT ROWID;
INSERT INTO document_openings (document_id, opened_at)
SELECT id, last_opened_at FROM main.documents WHERE last_opened_at IS NOT NULL;
CREATE INDEX temp.document_openings_by_time ON document_openings (opened_at);
CREATE TEMP TRIGGER document_openings_insert AFTER INSERT ON main.documents BEGIN
  DELETE FROM document_openings WHERE document_id = new.id;
  INSERT INTO document_openings (document_id, opened_at)
  SELECT new.id, new.last_opened_at WHERE new.last_opened_at IS NOT NULL;
END;
CREATE TEMP TRIGGER document_openings_update AFTER UPDATE OF id, last_opened_at ON main.documents
WHEN old.id IS NOT new.id OR old.last_opened_at IS NOT new.last_opened_at
BEGIN
  DELETE FROM document_openings WHERE document_id = old.id;
  DELETE FROM document_openings WHERE document_id = new.id;
  INSERT INTO document_openings (document_id, opened_at)
  SELECT new.id, new.last_opened_at WHERE new.last_opened_at IS NOT NULL;
END;
CREATE TEMP TRIGGER document_openings_delete AFTER DELETE ON main.documents BEGIN
  DELETE FROM document_openings WHERE document_id = old.id;
END;
)sql";

}  // namespace

Status ensure_document_openings(db::Connection& conn, MirrorUse use) {
  return ensure_temp_mirror(conn, "document_openings", kDocumentOpeningsBuildSql, use);
}

}  // namespace stackmere::repo
