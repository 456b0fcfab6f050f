// Tags: short lower-case names shared by the whole library, and their pairs
// with cards. A tag row, once made, stays (a tag no card carries is listed
// nowhere and is reused by the next card tagged with its name). Pairs of a
// soft-deleted card stay and are listed again once it is restored.
//
// Threading: call with the database mutex held; nothing here locks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

struct Tag {
  std::string id;
  std::string name;
};

struct CardTag {
  std::string card_id;
  std::string tag_id;
  std::string name;
};

Json tag_to_json(const Tag& tag);
Json card_tag_to_json(const CardTag& pair);

// The stored form of a name: White_Space trimmed from both ends, then the full
// Unicode lower-case mapping. Inner white space is kept as typed. Pure.
std::string normalize_tag_name(std::string_view name);

// The pairs of a notebook's live cards, ordered by tag name (code points).
Result<std::vector<CardTag>> list_card_tags_for_notebook(db::Connection& conn, const std::string& notebook_id);

// Finds or creates the tag of the normalised name and pairs it with the card
// (an existing pair stays); returns the tag. One transaction: a name that is
// empty after trimming (InvalidInput) or a card id that names no card (the
// foreign key) leaves no new tag behind. A deleted card may be tagged.
Result<Tag> attach_tag_by_name(db::Connection& conn, const std::string& card_id, std::string_view name);

// Removes the pair; a missing pair is no failure.
Status detach_tag(db::Connection& conn, const std::string& card_id, const std::string& tag_id);

}  // namespace stackmere::repo
