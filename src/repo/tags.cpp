// Tags and card-tag pairs; see tags.h.
#include "repo/tags.h"

#include "base/ids.h"
#include "base/unicode_text.h"
#include "repo/record_json.h"

namespace stackmere::repo {

// Stores, lists and removes tags and their card pairs over a connection the caller passes in, and
// shapes them as JSON. Attaching normalises the name before the lookup, so spellings that differ
// only in case or outer white space meet in one tag row. Detaching deletes the pair alone and
// leaves the tag row.
Json tag_to_json(const Tag& tag) {
  // Page contract: these keys, in this order.
  Json j = Json::object();
  append_field(j, "id", tag.id);
  append_field(j, "name", tag.name);
  return j;
}

Json card_tag_to_json(const CardTag& pair) {
  // Page contract: these keys, in this order.
  Json j = Json::object();
  append_field(j, "cardId", pair.card_id);
  append_field(j, "tagId", pair.tag_id);
  append_field(j, "name", pair.name);
  return j;
}

std::string normalize_tag_name(std::string_view name) { return text::to_lower(text::trim(name)); }

Result<std::vector<CardTag>> list_card_tags_for_notebook(db::Connection& conn, const std::string& notebook_id) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("SELECT ct.card_id, t.id, t.name FROM card_tags ct "
                            "JOIN tags t ON t.id = ct.tag_id "
                            "JOIN cards c ON c.id = ct.card_id AND c.deleted_at IS NULL "
                            "WHERE c.notebook_id = ?1 ORDER BY t.name"));
  stmt.bind(1, notebook_id);
  std::vector<CardTag> pairs;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // CardTag is filled by position, so the SELECT's column order must match its field order; all
    // three are strings, and a swap would still compile.
    pairs.push_back({stmt.get_text(0), stmt.get_text(1), stmt.get_text(2)});
  }
  return pairs;
}

Result<Tag> attach_tag_by_name(db::Connection& conn, const std::string& card_id, std::string_view name) {
  const std::string normalized = normalize_tag_name(name);
  // Checked on the normalised text, so a name of white space alone is refused before a transaction
  // opens.
  if (normalized.empty()) return AppError::invalid_input("tag name cannot be empty");

  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  Tag tag;
  {
    SM_TRY_ASSIGN(db::Statement find, conn.cached("SELECT id, name FROM tags WHERE name = ?1"));
    find.bind(1, normalized);
    SM_TRY_ASSIGN(bool row, find.step());
    if (row) tag = {find.get_text(0), find.get_text(1)};
  }
  // An empty id means the lookup found no row, since tag starts out blank.
  if (tag.id.empty()) {
    tag = {new_uuid_v7(), normalized};
    SM_TRY_ASSIGN(db::Statement insert, conn.cached("INSERT INTO tags (id, name) VALUES (?1, ?2)"));
    insert.bind(1, tag.id).bind(2, tag.name);
    SM_TRY(insert.run());
  }
  {
    SM_TRY_ASSIGN(db::Statement pair,
                  conn.cached("INSERT OR IGNORE INTO card_tags (card_id, tag_id) VALUES (?1, ?2)"));
    pair.bind(1, card_id).bind(2, tag.id);
    // OR IGNORE passes over a duplicate pair but not a foreign key violation, so an unknown card
    // id still fails the call, and the uncommitted transaction takes a newly inserted tag with it.
    SM_TRY(pair.run());
  }
  SM_TRY(tx.commit());
  return tag;
}

Status detach_tag(db::Connection& conn, const std::string& card_id, const std::string& tag_id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("DELETE FROM card_tags WHERE card_id = ?1 AND tag_id = ?2"));
  stmt.bind(1, card_id).bind(2, tag_id);
  return stmt.run();
}

}  // namespace stackmere::repo
