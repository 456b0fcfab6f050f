// The review due index of a connection; see review_due_index.h.
#include "repo/review_due_index.h"

#include <string>

#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace {

// Every trigger refreshes whole rows from the two tables rather than patching
// a column, so no order of writes (a state before its card, a card's id
// changed under its state, a REPLACE that fires no delete trigger) can leave
// a row that the join would not give. The columns carry the affinity of the
// ones they copy and no constraint beyond the key, which the join gives once
// per card: review_states has one row per card id, and a NULL id joins no
// card. The tag rows follow the rows above through triggers on them, and
// card_tags through its own; every trigger that touches the first table
// deletes and inserts whole rows, so those two triggers see every change.

// The due index's row of every reviewable live card: the one query the fill
// and each trigger's refresh share, with the states' table named by
// `states` (the table, or the table with a hint).
std::string due_rows(const std::string& states) {
  return "INSERT INTO review_due_index (card_id, due, notebook_id, state_rowid)\n"
         "SELECT rs.card_id, rs.due, c.notebook_id, rs.rowid FROM " + states + "\n"
         "JOIN main.cards c ON c.id = rs.card_id AND c.deleted_at IS NULL";
}

// A trigger's step that sets the row of card `card` (new.id, old.card_id…)
// from the two tables again; it finds the state by its card id.
std::string refresh_row(const std::string& card) {
  return "  DELETE FROM review_due_index WHERE card_id = " + card + ";\n  " + due_rows("main.review_states rs") +
         "\n  WHERE rs.card_id = " + card + " AND rs.suspended = 0;\n";
}

// The fill reads the states in the order they were stored rather than by
// the file's due index, which the planner picks for "suspended = 0": in due
// order each state, its card and its row here land on pages far from the
// last one's, and at 50,000 cards that walk took four times as long as the
// whole table in order (states are stored with their cards, which get
// time-ordered ids, so the order stored is the cards' and this table's key
// order too).
std::string fill_rows() { return due_rows("main.review_states rs NOT INDEXED") + "\nWHERE rs.suspended = 0;\n"; }

const std::string& due_index_build_sql() {
  static const std::string sql = R"sql(
CREATE TEMP TABLE review_due_index (
  card_id TEXT PRIMARY KEY,
  due INTEGER,
  notebook_id TEXT,
  state_rowid INTEGER
) WITHOUT ROWID;
CREATE TEMP TRIGGER review_due_index_state_insert AFTER INSERT ON main.review_states BEGIN
)sql" + refresh_row("new.card_id") + R"sql(END;
CREATE TEMP TRIGGER review_due_index_state_update AFTER UPDATE OF card_id, due, suspended ON main.review_states
WHEN old.card_id IS NOT new.card_id OR old.due IS NOT new.due OR old.suspended IS NOT new.suspended
BEGIN
)sql" + refresh_row("old.card_id") + refresh_row("new.card_id") + R"sql(END;
CREATE TEMP TRIGGER review_due_index_state_delete AFTER DELETE ON main.review_states BEGIN
  DELETE FROM review_due_index WHERE card_id = old.card_id;
END;
CREATE TEMP TRIGGER review_due_index_card_insert AFTER INSERT ON main.cards BEGIN
)sql" + refresh_row("new.id") + R"sql(END;
CREATE TEMP TRIGGER review_due_index_card_update AFTER UPDATE OF id, notebook_id, deleted_at ON main.cards
WHEN old.id IS NOT new.id OR old.notebook_id IS NOT new.notebook_id
  OR (old.deleted_at IS NULL) <> (new.deleted_at IS NULL)
BEGIN
)sql" + refresh_row("old.id") + refresh_row("new.id") + R"sql(END;
CREATE TEMP TRIGGER review_due_index_card_delete AFTER DELETE ON main.cards BEGIN
  DELETE FROM review_due_index WHERE card_id = old.id;
END;
)sql" + fill_rows() + R"sql(
CREATE INDEX temp.review_due_index_by_due ON review_due_index (due, state_rowid);
CREATE INDEX temp.review_due_index_by_notebook ON review_due_index (notebook_id, due, state_rowid);
CREATE TEMP TABLE review_due_tags (
  tag_id TEXT,
  card_id TEXT,
  due INTEGER,
  PRIMARY KEY (tag_id, card_id)
) WITHOUT ROWID;
CREATE TEMP TRIGGER review_due_tags_due_insert AFTER INSERT ON review_due_index BEGIN
  INSERT OR REPLACE INTO review_due_tags (tag_id, card_id, due)
  SELECT ct.tag_id, new.card_id, new.due FROM main.card_tags ct WHERE ct.card_id = new.card_id;
END;
CREATE TEMP TRIGGER review_due_tags_due_delete AFTER DELETE ON review_due_index BEGIN
  DELETE FROM review_due_tags WHERE card_id = old.card_id;
END;
CREATE TEMP TRIGGER review_due_tags_tag_insert AFTER INSERT ON main.card_tags BEGIN
  INSERT OR REPLACE INTO review_due_tags (tag_id, card_id, due)
  SELECT new.tag_id, d.card_id, d.due FROM review_due_index d WHERE d.card_id = new.card_id;
END;
CREATE TEMP TRIGGER review_due_tags_tag_update AFTER UPDATE OF card_id, tag_id ON main.card_tags
WHEN old.card_id IS NOT new.card_id OR old.tag_id IS NOT new.tag_id
BEGIN
  DELETE FROM review_due_tags WHERE tag_id = old.tag_id AND card_id = old.card_id;
  INSERT OR REPLACE INTO review_due_tags (tag_id, card_id, due)
  SELECT new.tag_id, d.card_id, d.due FROM review_due_index d WHERE d.card_id = new.card_id;
END;
CREATE TEMP TRIGGER review_due_tags_tag_delete AFTER DELETE ON main.card_tags BEGIN
  DELETE FROM review_due_tags WHERE tag_id = old.tag_id AND card_id = old.card_id;
END;
INSERT INTO review_due_tags (tag_id, card_id, due)
SELECT ct.tag_id, d.card_id, d.due FROM main.card_tags ct JOIN review_due_index d ON d.card_id = ct.card_id;
CREATE INDEX temp.review_due_tags_by_card ON review_due_tags (card_id);
)sql";
  return sql;
}

}  // namespace

Status ensure_review_due_index(db::Connection& conn) {
  return ensure_temp_mirror(conn, "review_due_index", due_index_build_sql(), MirrorUse::Read);
}

Result<bool> has_review_due_index(db::Connection& conn) { return has_temp_mirror(conn, "review_due_index"); }

}  // namespace stackmere::repo
