// Groups (cards drawn as frames around their children) and batch placements:
// creating a group with its members, dissolving and restoring a group, and
// applying any batch of placements within one notebook. Each of the three runs
// in one transaction that is rolled back whole when any member fails, so
// either every placement is written or none.
//
// Threading: call with the database mutex held; nothing here locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/card_tree.h"
#include "repo/cards.h"

namespace stackmere::repo {

// One element of the page's `members` list.
struct CardPlacementInput {
  std::string id;
  std::optional<std::string> parent_card_id;
  double sort_order = 0;
  std::optional<double> x;
  std::optional<double> y;
  bool attach_to_group = false;  // read by group creation only
};

// What move_cards writes for one card.
struct CardPlacement {
  std::string id;
  std::optional<std::string> parent;
  double sort_order = 0;
  std::optional<ValuePair> position;  // only when both x and y were given
};

// Reads the `members` argument (objects with the keys id, parentCardId,
// sortOrder, x, y, attachToGroup; null where none). A value of the wrong JSON
// type fails with InvalidInput and nothing else happens.
Result<std::vector<CardPlacementInput>> placement_inputs_from_json(const Json& members);

// Parent = parentCardId; attachToGroup is ignored.
std::vector<CardPlacement> placements_from_inputs(const std::vector<CardPlacementInput>& inputs);

// Parent = the new group for members with attachToGroup, else parentCardId.
std::vector<CardPlacement> group_member_placements(const std::vector<CardPlacementInput>& inputs,
                                                   const std::string& group_id);

// Checks and writes each placement in list order inside the caller's open
// transaction; each sees the writes before it. Stops at the first failure
// (the caller rolls back): a parent that is missing or deleted (NotFound
// "card " + parent), in another notebook ("cannot move a card between
// notebooks"), inside the card's own subtree, or a placed card that is
// missing, deleted or of another notebook (NotFound "card " + id).
Status move_cards(db::Connection& conn, const std::string& notebook_id, const std::vector<CardPlacement>& placements,
                  int64_t now);

// move_cards plus the notebook's modification time, in one transaction.
Status apply_card_placements(db::Connection& conn, const std::string& notebook_id,
                             const std::vector<CardPlacement>& placements);

// Creates a group card (suspended review state) after the notebook's live
// roots and places its members, in one transaction; returns the group. Fails
// before writing on an empty member list or a bad title. Builds the
// connection's card tree index first when it has none (repo/card_tree_index.h).
Result<Card> insert_card_group(db::Connection& conn, const std::string& notebook_id, const std::string& title,
                               double x, double y, const std::vector<CardPlacementInput>& members);

// active = false dissolves a live group (placements first, then its remaining
// live children move to its parent, then it is soft-deleted); active = true
// restores a dissolved group and then applies the placements. One transaction.
Status toggle_group_active(db::Connection& conn, const std::string& group_id, bool active,
                           const std::vector<CardPlacement>& placements);

}  // namespace stackmere::repo
