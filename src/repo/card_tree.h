// The card tree of a notebook, one card at a time: moving a card under another
// parent, soft deletion and restore, manual positions and frame sizes, the
// folded flag, the group flag, and handing cards back to the automatic layout.
//
// Invariants kept here: no card becomes its own ancestor through these
// operations; a manual position (pos_x, pos_y) and a frame size (frame_w,
// frame_h) are written as pairs, both or neither; deleting a card never deletes
// its children (they move up to its parent). Every walk up or down the tree
// stops at a card it has already visited, so rows that already form a cycle
// (however they got there) cannot make a command loop forever.
//
// Batch placements and groups live in repo/groups.h.
//
// Threading: call with the database mutex held; nothing here locks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// A manual position (x, y) or a frame size (w, h): written both or neither.
struct ValuePair {
  double first = 0;
  double second = 0;
};

// The pair only when both halves are given; one half alone counts as none.
inline std::optional<ValuePair> pair_of(std::optional<double> a, std::optional<double> b) {
  if (a && b) return ValuePair{*a, *b};
  return std::nullopt;
}

// Fails with InvalidInput "cannot move a card into its own subtree" when
// `new_parent_id` is `card_id` or lies below it; with NotFound "card " + id
// when a card on the parent chain has no row (deleted rows count as rows).
// A chain that loops without reaching `card_id` ends the walk and passes.
Status ensure_not_descendant(db::Connection& conn, const std::string& card_id, const std::string& new_parent_id);

// Moves a live card under `parent_id` (none: root level) with the given sort
// order and position pair (none clears it). Gaining a parent clears the inbox
// flag. Fails, changing nothing, on a subtree move, a missing parent, a parent
// in another notebook ("cannot move a card between notebooks") or an unknown
// or deleted card.
Status move_card(db::Connection& conn, const std::string& id, const std::optional<std::string>& parent_id,
                 double sort_order, const std::optional<ValuePair>& position);

// In one transaction: the card's children (deleted ones too) move to its
// parent keeping their sort orders and positions, then the card is stamped
// deleted. Unknown id: NotFound "card " + id, rolled back. A deleted card may
// be deleted again. The connection's first call (or first excerpt or group)
// builds its card tree index first (repo/card_tree_index.h).
Status soft_delete_card(db::Connection& conn, const std::string& id);

// In one transaction: clears deleted_at (NotFound "deleted card " + id when the
// card is unknown or live), then re-attaches each listed child that is live,
// in the same notebook, and would not close a cycle; other ids are skipped.
Status undelete_card(db::Connection& conn, const std::string& id, const std::vector<std::string>& child_ids);

// Writes or clears the manual position of a live card; NotFound "card " + id.
Status update_card_position(db::Connection& conn, const std::string& id, const std::optional<ValuePair>& position);

// Writes or clears the frame size of a live card. An unknown or deleted id
// succeeds and changes nothing. A size that is not finite or is negative fails
// with InvalidInput "invalid frame size" and changes nothing; sizes stored
// before this check still read back as they are.
Status update_frame_size(db::Connection& conn, const std::string& id, const std::optional<ValuePair>& size);

// Sets the folded flag of any card row (deleted ones too); modified_at stays.
Status update_collapsed_flag(db::Connection& conn, const std::string& id, bool collapsed);

// Sets the group flag of a live card; NotFound "card " + id. The review state
// is not touched.
Status update_group_flag(db::Connection& conn, const std::string& id, bool is_group);

// Clears the manual positions of a notebook's live cards, or, with a root, of
// the root and its live descendants in the same notebook (a deleted card cuts
// its subtree off). With a root that is not a live card of the notebook:
// NotFound "canvas branch". Frame sizes stay.
Status clear_manual_positions(db::Connection& conn, const std::string& notebook_id,
                              const std::optional<std::string>& root_card_id);

}  // namespace stackmere::repo
