// The card origin index of a connection; see card_origin_index.h.
#include "repo/card_origin_index.h"

namespace stackmere::repo {

namespace {

// The columns carry the affinity of the ones they copy and no constraint
// beyond the key, so no write to `cards` can fail on its copy. The update
// trigger runs only when a value the index holds changes (most card edits
// change text or place); INSERT OR REPLACE overwrites the row of the same
// id, which also covers a REPLACE into cards (it fires no delete trigger).
constexpr char kCardOriginsBuildSql[] = R"sql(
CREATE TEMP TABLE card_origins (
  card_id TEXT PRIMARY KEY,
  document_id TEXT,
  created_at INTEGER,
  deleted INTEGER
) WITHOUT ROWID;
CREATE TEMP TRIGGER card_origins_insert AFTER INSERT ON main.cards BEGIN
  INSERT OR REPLACE INTO card_origins (card_id, document_id, created_at, deleted)
  VALUES (new.id, new.document_id, new.created_at, new.deleted_at IS NOT NULL);
END;
CREATE TEMP TRIGGER card_origins_update AFTER UPDATE OF id, document_id, created_at, deleted_at ON main.cards
WHEN old.id IS NOT new.id OR old.document_id IS NOT new.document_id OR old.created_at IS NOT new.created_at
  OR (old.deleted_at IS NULL) <> (new.deleted_at IS NULL)
BEGIN
  DELETE FROM card_origins WHERE old.id IS NOT new.id AND card_id = old.id;
  INSERT OR REPLACE INTO card_origins (card_id, document_id, created_at, deleted)
  VALUES (new.id, new.document_id, new.created_at, new.deleted_at IS NOT NULL);
END;
CREATE TEMP TRIGGER card_origins_delete AFTER DELETE ON main.cards BEGIN
  DELETE FROM card_origins WHERE card_id = old.id;
END;
INSERT OR REPLACE INTO card_origins (card_id, document_id, created_at, deleted)
SELECT id, document_id, created_at, deleted_at IS NOT NULL FROM main.cards;
CREATE INDEX temp.card_origins_by_document ON card_origins (document_id) WHERE document_id IS NOT NULL;
CREATE INDEX temp.card_origins_by_time ON card_origins (created_at) WHERE deleted = 0;
)sql";

}  // namespace

Status ensure_card_origin_index(db::Connection& conn, MirrorUse use) {
  return ensure_temp_mirror(conn, "card_origins", kCardOriginsBuildSql, use);
}

}  // namespace stackmere::repo
