// Links between cards: directed, optionally labelled edges beside the card
// tree, at most one per ordered pair. A link belongs to the notebook of its
// from-card and is listed only while both its cards are live; soft deletion
// keeps the row, so a restored card gets its links back.
//
// Threading: call with the database mutex held; nothing here locks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The longest link label, in Unicode scalar values, after collapsing.
inline constexpr size_t kMaxLinkLabelChars = 80;

struct CardLink {
  std::string from_card_id;
  std::string to_card_id;
  std::optional<std::string> label;  // never empty, never padded
};

Json card_link_to_json(const CardLink& link);

// The links of a notebook whose two cards are live, in no defined order.
Result<std::vector<CardLink>> list_links_for_notebook(db::Connection& conn, const std::string& notebook_id);

// Adds the link or replaces its label (a label of only white space, or none,
// clears it). Fails, writing nothing, on a self-link ("cannot link a card to
// itself", checked first), a label over 80 characters, or an id that names no
// card (the foreign key).
Status upsert_card_link(db::Connection& conn, const std::string& from_card_id, const std::string& to_card_id,
                        const std::optional<std::string>& label);

// Removes the link of this direction; a missing link is no failure.
Status delete_card_link(db::Connection& conn, const std::string& from_card_id, const std::string& to_card_id);

}  // namespace stackmere::repo
