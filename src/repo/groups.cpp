// Groups and batch placements; see groups.h.
#include "repo/groups.h"

#include "base/ids.h"
#include "repo/card_tree_index.h"

namespace stackmere::repo {

namespace {

// A missing key and an explicit null look the same to the callers. The result refers either into
// `object` or to the shared static null, so it must not outlive `object`.
const Json& field(const Json& object, const char* key) {
  static const Json kNull = nullptr;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// Null or absent gives an empty optional, not an error; an empty string counts as a value. Fields
// that are required are checked by the caller.
Result<std::optional<std::string>> opt_text_field(const Json& object, const char* key) {
  const Json& v = field(object, key);
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return AppError::invalid_input(std::string("placement field `") + key + "` must be a string");
  return std::optional<std::string>(v.get<std::string>());
}

// Integers pass is_number too, so a sortOrder of 3 is read as 3.0.
Result<std::optional<double>> opt_number_field(const Json& object, const char* key) {
  const Json& v = field(object, key);
  if (v.is_null()) return std::optional<double>();
  if (!v.is_number()) return AppError::invalid_input(std::string("placement field `") + key + "` must be a number");
  return std::optional<double>(v.get<double>());
}

}  // namespace

// The first bad member fails the whole list, so no caller gets part of it. An empty list is
// accepted here; insert_card_group refuses it itself.
Result<std::vector<CardPlacementInput>> placement_inputs_from_json(const Json& members) {
  if (!members.is_array()) return AppError::invalid_input("members must be a list of placements");
  std::vector<CardPlacementInput> inputs;
  inputs.reserve(members.size());
  for (const Json& member : members) {
    if (!member.is_object()) return AppError::invalid_input("a placement must be an object");
    CardPlacementInput input;
    SM_TRY_ASSIGN(auto id, opt_text_field(member, "id"));
    // opt_text_field lets null and absent through, so the required id needs its own check before
    // it is dereferenced.
    if (!id) return AppError::invalid_input("placement field `id` must be a string");
    input.id = std::move(*id);
    SM_TRY_ASSIGN(input.parent_card_id, opt_text_field(member, "parentCardId"));
    SM_TRY_ASSIGN(auto sort_order, opt_number_field(member, "sortOrder"));
    if (!sort_order) return AppError::invalid_input("placement field `sortOrder` must be a number");
    input.sort_order = *sort_order;
    SM_TRY_ASSIGN(input.x, opt_number_field(member, "x"));
    SM_TRY_ASSIGN(input.y, opt_number_field(member, "y"));
    const Json& attach = field(member, "attachToGroup");
    if (!attach.is_null() && !attach.is_boolean()) {
      return AppError::invalid_input("placement field `attachToGroup` must be a boolean");
    }
    // get<bool> runs only on a real boolean; null or absent means false.
    input.attach_to_group = attach.is_boolean() && attach.get<bool>();
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<CardPlacement> placements_from_inputs(const std::vector<CardPlacementInput>& inputs) {
  std::vector<CardPlacement> placements;
  placements.reserve(inputs.size());
  for (const auto& input : inputs) {
    placements.push_back({input.id, input.parent_card_id, input.sort_order, pair_of(input.x, input.y)});
  }
  return placements;
}

std::vector<CardPlacement> group_member_placements(const std::vector<CardPlacementInput>& inputs,
                                                   const std::string& group_id) {
  std::vector<CardPlacement> placements = placements_from_inputs(inputs);
  // Both lists have the same length and order, so index i names the same card in each. The flag
  // wins over parentCardId: a member with parentCardId "a" and attachToGroup true ends up under
  // group_id.
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].attach_to_group) placements[i].parent = group_id;
  }
  return placements;
}

// List order matters, because each check reads the rows already written. If A is a child of B and
// the two are to swap, A must be moved out first and B placed under A second; the reverse order is
// refused, as A would still be inside B's subtree.
Status move_cards(db::Connection& conn, const std::string& notebook_id, const std::vector<CardPlacement>& placements,
                  int64_t now) {
  for (const CardPlacement& p : placements) {
    if (p.parent) {
      SM_TRY_ASSIGN(db::Statement parent,
                    conn.cached("SELECT notebook_id FROM cards WHERE id = ?1 AND deleted_at IS NULL"));
      parent.bind(1, *p.parent);
      SM_TRY_ASSIGN(bool row, parent.step());
      if (!row) return AppError::not_found("card " + *p.parent);
      if (parent.get_text(0) != notebook_id) return AppError::invalid_input("cannot move a card between notebooks");
    }
    // This has to pass before the update below, which would otherwise close a loop in the parent
    // links.
    if (p.parent) SM_TRY(ensure_not_descendant(conn, p.id, *p.parent));
    SM_TRY_ASSIGN(db::Statement update,
                  conn.cached("UPDATE cards SET parent_card_id = ?2, sort_order = ?3, pos_x = ?4, pos_y = ?5, "
                              "in_inbox = CASE WHEN ?2 IS NOT NULL THEN 0 ELSE in_inbox END, modified_at = ?6 "
                              "WHERE id = ?1 AND notebook_id = ?7 AND deleted_at IS NULL"));
    // A non-null parent also takes the card out of the inbox, while a move to the root leaves
    // in_inbox as it was.
    update.bind(1, p.id).bind(2, p.parent).bind(3, p.sort_order).bind(6, now).bind(7, notebook_id);
    if (p.position) {
      update.bind(4, p.position->first).bind(5, p.position->second);
    } else {
      // A placement without a position clears the stored coordinates; it does not keep the old
      // ones.
      update.bind(4, nullptr).bind(5, nullptr);
    }
    SM_TRY(update.run());
    // SQLite counts matched rows even when the values stay the same, so placing a card where it
    // already is still succeeds. Zero means that the WHERE clause found no live card with this id
    // in this notebook.
    if (conn.changes() == 0) return AppError::not_found("card " + p.id);
  }
  return {};
}

namespace {

Status touch_notebook(db::Connection& conn, const std::string& notebook_id, int64_t now) {
  SM_TRY_ASSIGN(db::Statement touch, conn.cached("UPDATE notebooks SET modified_at = ?2 WHERE id = ?1"));
  touch.bind(1, notebook_id).bind(2, now);
  return touch.run();
}

}  // namespace

// The cards and the notebook get the same timestamp. An empty list moves nothing but still stamps
// the notebook.
Status apply_card_placements(db::Connection& conn, const std::string& notebook_id,
                             const std::vector<CardPlacement>& placements) {
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(move_cards(conn, notebook_id, placements, now));
  SM_TRY(touch_notebook(conn, notebook_id, now));
  return tx.commit();
}

Result<Card> insert_card_group(db::Connection& conn, const std::string& notebook_id, const std::string& title,
                               double x, double y, const std::vector<CardPlacementInput>& members) {
  if (members.empty()) return AppError::invalid_input("a group must contain at least one card");
  SM_TRY_ASSIGN(std::optional<std::string> normalized, normalize_display_title(title));
  if (!normalized) return AppError::invalid_input("group title cannot be empty");

  const std::string id = new_uuid_v7();
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  // The insert below reads temp.card_tree_index, so the index must be in place first.
  SM_TRY(ensure_card_tree_index(conn));
  {
    // Sort order after the live roots, counted before the members move: one
    // seek in the card tree index, where the file's indexes give every live
    // root of the notebook to read.
    SM_TRY_ASSIGN(db::Statement insert,
                  conn.cached("INSERT INTO cards (id, notebook_id, display_title, color, sort_order, created_at, "
                              "modified_at, pos_x, pos_y, is_group) "
                              "VALUES (?1, ?2, ?3, 'purple', "
                              "coalesce((SELECT max(sort_order) + 1 FROM temp.card_tree_index "
                              "WHERE parent_card_id IS NULL AND notebook_id = ?2 AND deleted = 0), 0), "
                              "?4, ?4, ?5, ?6, 1)"));
    // With live roots at 0, 1 and 4.5 the group gets 5.5. With no live roots max() is NULL, NULL +
    // 1 stays NULL, and coalesce gives 0.
    insert.bind(1, id).bind(2, notebook_id).bind(3, *normalized).bind(4, now).bind(5, x).bind(6, y);
    SM_TRY(insert.run());
  }
  {
    // A group frame never comes due for review.
    SM_TRY_ASSIGN(db::Statement review,
                  conn.cached("INSERT INTO review_states "
                              "(card_id, state, due, stability, difficulty, reps, lapses, suspended) "
                              "VALUES (?1, 0, ?2, 0, 0, 0, 0, 1)"));
    review.bind(1, id).bind(2, now);
    SM_TRY(review.run());
  }
  // The group row must already exist: move_cards looks up every parent and would answer NotFound
  // for members attached to this id.
  SM_TRY(move_cards(conn, notebook_id, group_member_placements(members, id), now));
  SM_TRY(touch_notebook(conn, notebook_id, now));
  SM_TRY(tx.commit());
  // Read after the commit, so an error here does not undo the group.
  return load_card(conn, id);
}

Status toggle_group_active(db::Connection& conn, const std::string& group_id, bool active,
                           const std::vector<CardPlacement>& placements) {
  const int64_t now = now_millis();
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  std::string notebook_id;
  std::optional<std::string> group_parent;
  {
    // Deleted rows are read too, since a group to be restored is one of them. Whether the group is
    // in the right state is decided later, by the change count of the update in each branch.
    SM_TRY_ASSIGN(db::Statement read,
                  conn.cached("SELECT notebook_id, is_group, parent_card_id FROM cards WHERE id = ?1"));
    read.bind(1, group_id);
    SM_TRY_ASSIGN(bool row, read.step());
    if (!row) return AppError::not_found("card " + group_id);
    if (read.get_int(1) == 0) return AppError::invalid_input("card " + group_id + " is not a group");
    notebook_id = read.get_text(0);
    group_parent = read.get_opt_text(2);
  }
  // The group is made live before the placements run, because move_cards refuses a deleted parent
  // and the placements may put cards back under this group.
  if (active) {
    {
      SM_TRY_ASSIGN(db::Statement restore,
                    conn.cached("UPDATE cards SET deleted_at = NULL, modified_at = ?2 "
                                "WHERE id = ?1 AND deleted_at IS NOT NULL"));
      restore.bind(1, group_id).bind(2, now);
      SM_TRY(restore.run());
      if (conn.changes() == 0) return AppError::invalid_input("group " + group_id + " is already active");
    }
    SM_TRY(move_cards(conn, notebook_id, placements, now));
  } else {
    // The placements go first, while the group can still serve as a parent. Children they move
    // elsewhere no longer match the lift below: with children a, b and c and a placement that
    // takes a away, only b and c are lifted.
    SM_TRY(move_cards(conn, notebook_id, placements, now));
    {
      SM_TRY_ASSIGN(db::Statement lift,
                    conn.cached("UPDATE cards SET parent_card_id = ?2, modified_at = ?3 "
                                "WHERE parent_card_id = ?1 AND deleted_at IS NULL"));
      // A group without a parent binds NULL here, which turns the remaining children into roots.
      // Their sort order and position stay as they were.
      lift.bind(1, group_id).bind(2, group_parent).bind(3, now);
      SM_TRY(lift.run());
    }
    {
      SM_TRY_ASSIGN(db::Statement stamp,
                    conn.cached("UPDATE cards SET deleted_at = ?2, modified_at = ?2 "
                                "WHERE id = ?1 AND deleted_at IS NULL"));
      stamp.bind(1, group_id).bind(2, now);
      SM_TRY(stamp.run());
      // Dissolving a group twice ends here, before the commit, so the placements and the lift
      // above are rolled back with it.
      if (conn.changes() == 0) return AppError::invalid_input("group " + group_id + " is already deleted");
    }
  }
  SM_TRY(touch_notebook(conn, notebook_id, now));
  return tx.commit();
}

}  // namespace stackmere::repo
