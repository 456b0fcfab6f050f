// The card tree index of a connection; see card_tree_index.h.
#include "repo/card_tree_index.h"

#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace {

// The columns mirror those of `cards` with the same affinity and no
// constraint, so a value is stored here as it is there and no write to
// `cards` can fail on its copy. The update trigger runs only when a value the
// index holds changes (placing many cards mostly moves them on the map);
// INSERT OR REPLACE overwrites the row of the same id, and keeps a row whose
// copy is already there (a REPLACE into cards fires no delete trigger) from
// failing the insert.
constexpr char kBuildSql[] = R"sql(
CREATE TEMP TABLE card_tree_index (
  id TEXT PRIMARY KEY,
  notebook_id TEXT,
  parent_card_id TEXT,
  sort_order REAL,
  deleted INTEGER
) WITHOUT ROWID;
CREATE TEMP TRIGGER card_tree_index_insert AFTER INSERT ON main.cards BEGIN
  INSERT OR REPLACE INTO card_tree_index (id, notebook_id, parent_card_id, sort_order, deleted)
  VALUES (new.id, new.notebook_id, new.parent_card_id, new.sort_order, new.deleted_at IS NOT NULL);
END;
CREATE TEMP TRIGGER card_tree_index_update
AFTER UPDATE OF id, notebook_id, parent_card_id, sort_order, deleted_at ON main.cards
WHEN old.id IS NOT new.id OR old.notebook_id IS NOT new.notebook_id
  OR old.parent_card_id IS NOT new.parent_card_id OR old.sort_order IS NOT new.sort_order
  OR (old.deleted_at IS NULL) <> (new.deleted_at IS NULL)
BEGIN
  DELETE FROM card_tree_index WHERE old.id IS NOT new.id AND id = old.id;
  INSERT OR REPLACE INTO card_tree_index (id, notebook_id, parent_card_id, sort_order, deleted)
  VALUES (new.id, new.notebook_id, new.parent_card_id, new.sort_order, new.deleted_at IS NOT NULL);
END;
CREATE TEMP TRIGGER card_tree_index_delete AFTER DELETE ON main.cards BEGIN
  DELETE FROM card_tree_index WHERE id = old.id;
END;
INSERT OR REPLACE INTO card_tree_index (id, notebook_id, parent_card_id, sort_order, deleted)
SELECT id, notebook_id, parent_card_id, sort_order, deleted_at IS NOT NULL FROM main.cards;
CREATE INDEX temp.card_tree_index_by_parent
  ON card_tree_index (parent_card_id, notebook_id, deleted, sort_order);
)sql";

}  // namespace

Status ensure_card_tree_index(db::Connection& conn) {
  return ensure_temp_mirror(conn, "card_tree_index", kBuildSql, MirrorUse::Write);
}

}  // namespace stackmere::repo
