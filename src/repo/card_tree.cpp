// Tree operations on single cards; see card_tree.h.
#include "repo/card_tree.h"

#include <cmath>
#include <unordered_set>

#include "base/ids.h"
#include "repo/card_tree_index.h"

namespace stackmere::repo {

namespace {

// What the upward walk from a card found.
enum class Walk { Clear, ReachedCard };

// Walks the parent chain upwards from `start` (inclusive) and reports whether
// it meets `target`. Stops at the root, or at a card already visited so a
// stored cycle ends the walk instead of spinning. NotFound names a card on
// the chain without a row.
Result<Walk> walk_up_for(db::Connection& conn, const std::string& target, const std::string& start) {
  SM_TRY_ASSIGN(db::Statement parent_of, conn.cached("SELECT parent_card_id FROM cards WHERE id = ?1"));
  std::unordered_set<std::string> visited;
  std::string current = start;
  while (true) {
    if (current == target) return Walk::ReachedCard;
    if (!visited.insert(current).second) return Walk::Clear;
    parent_of.reset();
    parent_of.bind(1, current);
    SM_TRY_ASSIGN(bool row, parent_of.step());
    if (!row) return AppError::not_found("card " + current);
    std::optional<std::string> parent = parent_of.get_opt_text(0);
    if (!parent) return Walk::Clear;
    current = std::move(*parent);
  }
}

Result<std::optional<std::string>> notebook_of(db::Connection& conn, const std::string& id, bool live_only) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(live_only
                                                    ? "SELECT notebook_id FROM cards WHERE id = ?1 AND deleted_at IS NULL"
                                                    : "SELECT notebook_id FROM cards WHERE id = ?1"));
  stmt.bind(1, id);
  SM_TRY_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>();
  return std::optional<std::string>(stmt.get_text(0));
}

}  // namespace

Status ensure_not_descendant(db::Connection& conn, const std::string& card_id, const std::string& new_parent_id) {
  SM_TRY_ASSIGN(Walk walk, walk_up_for(conn, card_id, new_parent_id));
  if (walk == Walk::ReachedCard) return AppError::invalid_input("cannot move a card into its own subtree");
  return {};
}

Status move_card(db::Connection& conn, const std::string& id, const std::optional<std::string>& parent_id,
                 double sort_order, const std::optional<ValuePair>& position) {
  if (parent_id) {
    SM_TRY(ensure_not_descendant(conn, id, *parent_id));
    // A card under a parent of another notebook would tie the two notebooks
    // together: neither could be deleted while the reference stands.
    SM_TRY_ASSIGN(auto own_notebook, notebook_of(conn, id, /*live_only=*/true));
    if (!own_notebook) return AppError::not_found("card " + id);
    SM_TRY_ASSIGN(auto parent_notebook, notebook_of(conn, *parent_id, /*live_only=*/false));
    if (!parent_notebook) return AppError::not_found("card " + *parent_id);
    if (*parent_notebook != *own_notebook) return AppError::invalid_input("cannot move a card between notebooks");
  }
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE cards SET parent_card_id = ?2, sort_order = ?3, pos_x = ?4, pos_y = ?5, "
                            "in_inbox = CASE WHEN ?2 IS NOT NULL THEN 0 ELSE in_inbox END, modified_at = ?6 "
                            "WHERE id = ?1 AND deleted_at IS NULL"));
  update.bind(1, id).bind(2, parent_id).bind(3, sort_order).bind(6, now_millis());
  if (position) {
    update.bind(4, position->first).bind(5, position->second);
  } else {
    update.bind(4, nullptr).bind(5, nullptr);
  }
  SM_TRY(update.run());
  if (conn.changes() == 0) return AppError::not_found("card " + id);
  return {};
}

Status soft_delete_card(db::Connection& conn, const std::string& id) {
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(ensure_card_tree_index(conn));
  std::optional<std::string> parent;
  {
    SM_TRY_ASSIGN(db::Statement read, conn.cached("SELECT parent_card_id FROM cards WHERE id = ?1"));
    read.bind(1, id);
    SM_TRY_ASSIGN(bool row, read.step());
    if (!row) return AppError::not_found("card " + id);
    parent = read.get_opt_text(0);
  }
  {
    // Every child, deleted ones too: the card tree index finds them all, the
    // file's parent index only the live ones (so the plain WHERE on
    // parent_card_id read every card).
    SM_TRY_ASSIGN(db::Statement lift,
                  conn.cached("UPDATE cards SET parent_card_id = ?2, modified_at = ?3 "
                              "WHERE id IN (SELECT id FROM temp.card_tree_index WHERE parent_card_id = ?1)"));
    lift.bind(1, id).bind(2, parent).bind(3, now);
    SM_TRY(lift.run());
  }
  {
    SM_TRY_ASSIGN(db::Statement stamp,
                  conn.cached("UPDATE cards SET deleted_at = ?2, modified_at = ?2 WHERE id = ?1"));
    stamp.bind(1, id).bind(2, now);
    SM_TRY(stamp.run());
  }
  return tx.commit();
}

Status undelete_card(db::Connection& conn, const std::string& id, const std::vector<std::string>& child_ids) {
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  {
    SM_TRY_ASSIGN(db::Statement restore,
                  conn.cached("UPDATE cards SET deleted_at = NULL, modified_at = ?2 "
                              "WHERE id = ?1 AND deleted_at IS NOT NULL"));
    restore.bind(1, id).bind(2, now);
    SM_TRY(restore.run());
    if (conn.changes() == 0) return AppError::not_found("deleted card " + id);
  }
  for (const std::string& child : child_ids) {
    // Re-attaching the card itself or one of its ancestors would close a loop
    // in the tree; such ids are skipped like unknown ones.
    SM_TRY_ASSIGN(Walk walk, walk_up_for(conn, child, id));
    if (walk == Walk::ReachedCard) continue;
    SM_TRY_ASSIGN(db::Statement attach,
                  conn.cached("UPDATE cards SET parent_card_id = ?2, modified_at = ?3 "
                              "WHERE id = ?1 AND deleted_at IS NULL "
                              "AND notebook_id = (SELECT notebook_id FROM cards WHERE id = ?2)"));
    attach.bind(1, child).bind(2, id).bind(3, now);
    SM_TRY(attach.run());
  }
  return tx.commit();
}

Status update_card_position(db::Connection& conn, const std::string& id, const std::optional<ValuePair>& position) {
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE cards SET pos_x = ?2, pos_y = ?3, modified_at = ?4 "
                            "WHERE id = ?1 AND deleted_at IS NULL"));
  update.bind(1, id).bind(4, now_millis());
  if (position) {
    update.bind(2, position->first).bind(3, position->second);
  } else {
    update.bind(2, nullptr).bind(3, nullptr);
  }
  SM_TRY(update.run());
  if (conn.changes() == 0) return AppError::not_found("card " + id);
  return {};
}

Status update_frame_size(db::Connection& conn, const std::string& id, const std::optional<ValuePair>& size) {
  // SQLite stores NaN as NULL, which would leave one half of the pair, and an
  // infinity would read back to the page as null; a negative size is no frame.
  if (size && !(std::isfinite(size->first) && std::isfinite(size->second) && size->first >= 0 && size->second >= 0))
    return AppError::invalid_input("invalid frame size");
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE cards SET frame_w = ?2, frame_h = ?3, modified_at = ?4 "
                            "WHERE id = ?1 AND deleted_at IS NULL"));
  update.bind(1, id).bind(4, now_millis());
  if (size) {
    update.bind(2, size->first).bind(3, size->second);
  } else {
    update.bind(2, nullptr).bind(3, nullptr);
  }
  return update.run();
}

Status update_collapsed_flag(db::Connection& conn, const std::string& id, bool collapsed) {
  SM_TRY_ASSIGN(db::Statement update, conn.cached("UPDATE cards SET collapsed = ?2 WHERE id = ?1"));
  update.bind(1, id).bind(2, collapsed);
  return update.run();
}

Status update_group_flag(db::Connection& conn, const std::string& id, bool is_group) {
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE cards SET is_group = ?2, modified_at = ?3 WHERE id = ?1 AND deleted_at IS NULL"));
  update.bind(1, id).bind(2, is_group).bind(3, now_millis());
  SM_TRY(update.run());
  if (conn.changes() == 0) return AppError::not_found("card " + id);
  return {};
}

Status clear_manual_positions(db::Connection& conn, const std::string& notebook_id,
                              const std::optional<std::string>& root_card_id) {
  if (!root_card_id) {
    SM_TRY_ASSIGN(db::Statement update,
                  conn.cached("UPDATE cards SET pos_x = NULL, pos_y = NULL "
                              "WHERE notebook_id = ?1 AND deleted_at IS NULL"));
    update.bind(1, notebook_id);
    return update.run();
  }
  // UNION (not UNION ALL) drops rows already in the branch, so a loop in the
  // stored tree ends the recursion instead of growing it forever.
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("WITH RECURSIVE branch(id) AS ("
                            "SELECT id FROM cards WHERE id = ?2 AND notebook_id = ?1 AND deleted_at IS NULL "
                            "UNION "
                            "SELECT child.id FROM cards child JOIN branch parent ON child.parent_card_id = parent.id "
                            "WHERE child.notebook_id = ?1 AND child.deleted_at IS NULL"
                            ") "
                            "UPDATE cards SET pos_x = NULL, pos_y = NULL WHERE id IN (SELECT id FROM branch)"));
  update.bind(1, notebook_id).bind(2, *root_card_id);
  SM_TRY(update.run());
  if (conn.changes() == 0) return AppError::not_found("canvas branch");
  return {};
}

}  // namespace stackmere::repo
