// The live card counts of a connection; see live_card_counts.h.
#include "repo/live_card_counts.h"

namespace stackmere::repo {

namespace {

// The owners' rows are filled first and the counts by one grouping each;
// the triggers that move the counts come last, so the fill does not run
// them once per card. The owners are read in the order the cards were stored
// (their ids are time-ordered, so that is this table's key order too), not
// by whichever partial index of live cards the planner would walk; each
// count is grouped straight from the file's partial index of live cards by
// notebook or by document, which holds the key and nothing else, in key
// order, where grouping the owners sorted every row first (a third of the
// build at 50,000 cards). Both read the transaction's one snapshot, so they
// agree with the owners.
constexpr char kLiveCardCountsBuildSql[] = R"sql(
CREATE TEMP TABLE live_card_owners (
  card_id TEXT PRIMARY KEY,
  notebook_id TEXT,
  document_id TEXT
) WITHOUT ROWID;
CREATE TEMP TABLE notebook_live_cards (notebook_id TEXT PRIMARY KEY, cards INTEGER NOT NULL) WITHOUT ROWID;
CREATE TEMP TABLE document_live_cards (document_id TEXT PRIMARY KEY, cards INTEGER NOT NULL) WITHOUT ROWID;
INSERT INTO live_card_owners (card_id, notebook_id, document_id)
SELECT id, notebook_id, document_id FROM main.cards NOT INDEXED WHERE deleted_at IS NULL;
INSERT INTO notebook_live_cards (notebook_id, cards)
SELECT notebook_id, count(*) FROM main.cards WHERE deleted_at IS NULL AND notebook_id IS NOT NULL
GROUP BY notebook_id;
INSERT INTO document_live_cards (document_id, cards)
SELECT document_id, count(*) FROM main.cards WHERE deleted_at IS NULL AND document_id IS NOT NULL
GROUP BY document_id;
CREATE TEMP TRIGGER live_card_owners_insert AFTER INSERT ON live_card_owners BEGIN
  INSERT INTO notebook_live_cards (notebook_id, cards) SELECT new.notebook_id, 1 WHERE new.notebook_id IS NOT NULL
  ON CONFLICT (notebook_id) DO UPDATE SET cards = cards + 1;
  INSERT INTO document_live_cards (document_id, cards) SELECT new.document_id, 1 WHERE new.document_id IS NOT NULL
  ON CONFLICT (document_id) DO UPDATE SET cards = cards + 1;
END;
CREATE TEMP TRIGGER live_card_owners_delete AFTER DELETE ON live_card_owners BEGIN
  UPDATE notebook_live_cards SET cards = cards - 1 WHERE notebook_id = old.notebook_id;
  UPDATE document_live_cards SET cards = cards - 1 WHERE document_id = old.document_id;
END;
CREATE TEMP TRIGGER live_card_counts_card_insert AFTER INSERT ON main.cards BEGIN
  DELETE FROM live_card_owners WHERE card_id = new.id;
  INSERT INTO live_card_owners (card_id, notebook_id, document_id)
  SELECT new.id, new.notebook_id, new.document_id WHERE new.deleted_at IS NULL;
END;
CREATE TEMP TRIGGER live_card_counts_card_update AFTER UPDATE OF id, notebook_id, document_id, deleted_at ON main.cards
WHEN old.id IS NOT new.id OR old.notebook_id IS NOT new.notebook_id OR old.document_id IS NOT new.document_id
  OR (old.deleted_at IS NULL) <> (new.deleted_at IS NULL)
BEGIN
  DELETE FROM live_card_owners WHERE card_id = old.id;
  DELETE FROM live_card_owners WHERE card_id = new.id;
  INSERT INTO live_card_owners (card_id, notebook_id, document_id)
  SELECT new.id, new.notebook_id, new.document_id WHERE new.deleted_at IS NULL;
END;
CREATE TEMP TRIGGER live_card_counts_card_delete AFTER DELETE ON main.cards BEGIN
  DELETE FROM live_card_owners WHERE card_id = old.id;
END;
)sql";

}  // namespace

Status ensure_live_card_counts(db::Connection& conn, MirrorUse use) {
  return ensure_temp_mirror(conn, "live_card_owners", kLiveCardCountsBuildSql, use);
}

}  // namespace stackmere::repo
