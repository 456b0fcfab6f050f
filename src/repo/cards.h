// The card record and the rows of `cards`: the shared column list every card
// query selects first, the row reader, the lists of a notebook's live cards,
// the single-card read, excerpt creation (with its review-state row) and card
// editing.
//
// Not here: the tree operations (repo/card_tree.h), groups and batch
// placements (repo/groups.h), search (repo/search.h).
//
// Every list, load and count reads live cards only (deleted_at IS NULL); a
// deleted card keeps its row, tags, links and review state.
//
// Threading: every function takes the open connection and must be called while
// holding the database mutex; none locks on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The twenty card columns, in this order, first in the select list of every
// query that returns cards; further values start at column 20.
inline constexpr char CARD_COLUMNS[] =
    "cards.id, cards.notebook_id, cards.document_id, cards.anchor, cards.excerpt_text, "
    "cards.excerpt_image, cards.note_md, cards.color, cards.parent_card_id, cards.sort_order, "
    "cards.collapsed, cards.created_at, cards.modified_at, cards.pos_x, cards.pos_y, "
    "cards.is_group, cards.frame_w, cards.frame_h, cards.display_title, cards.in_inbox";
inline constexpr int kCardColumnCount = 20;

// The longest display title, in Unicode scalar values, after collapsing.
inline constexpr size_t kMaxDisplayTitleChars = 160;

struct Card {
  std::string id;
  std::string notebook_id;
  std::optional<std::string> document_id;
  std::optional<std::string> anchor;  // opaque JSON text made by the page
  std::optional<std::string> excerpt_text;
  std::optional<std::string> excerpt_image;  // file name in the images folder
  std::optional<std::string> note_md;
  std::optional<std::string> display_title;
  std::string color;
  std::optional<std::string> parent_card_id;
  double sort_order = 0;
  bool collapsed = false;
  int64_t created_at = 0;
  int64_t modified_at = 0;
  std::optional<double> pos_x;
  std::optional<double> pos_y;
  bool is_group = false;
  std::optional<double> frame_w;
  std::optional<double> frame_h;
  bool in_inbox = false;
};

// Reads columns 0..19 of a row selected with CARD_COLUMNS. A value of the
// wrong storage class (REAL or TEXT in an integer or flag column, TEXT in a
// float column, a non-text value in a text column) fails with a Database
// error naming the column.
Result<Card> card_from_row(const db::Statement& row);

// The page's JSON form: keys in the record's order (displayTitle 8th), absent
// values and non-finite floats as null.
Json card_to_json(const Card& card);
// The same, taking the texts over instead of copying them (long lists).
Json card_to_json(Card&& card);
Json cards_to_json(const std::vector<Card>& cards);
Json cards_to_json(std::vector<Card>&& cards);

// A notebook's live cards, oldest first. Unknown notebook: empty.
Result<std::vector<Card>> list_cards_for_notebook(db::Connection& conn, const std::string& notebook_id);

// A notebook's live cards taken from one document, oldest first.
Result<std::vector<Card>> list_cards_for_document(db::Connection& conn, const std::string& notebook_id,
                                                  const std::string& document_id);

// The same two lists as the page's JSON text, byte for byte what
// cards_to_json of the list would dump, written row by row with no list of
// cards or JSON document between (a notebook's whole map is the longest
// reply the page waits for). A failed read answers its error and no text.
Result<std::string> notebook_cards_json(db::Connection& conn, const std::string& notebook_id);
Result<std::string> document_cards_json(db::Connection& conn, const std::string& notebook_id,
                                        const std::string& document_id);

// One live card. Unknown or deleted: NotFound "card " + id.
Result<Card> load_card(db::Connection& conn, const std::string& id);

// White_Space runs become one space, ends trimmed; empty gives none; more than
// 160 scalar values fails with InvalidInput. Pure.
Result<std::optional<std::string>> normalize_display_title(std::string_view title);

struct NewExcerpt {
  std::string notebook_id;
  std::optional<std::string> document_id;
  std::optional<std::string> anchor;
  std::optional<std::string> excerpt_text;
  std::optional<std::string> excerpt_image;
  std::optional<std::string> note_md;
  std::optional<std::string> display_title;  // as typed; normalised here
  std::string color;
};

// Creates the card, its review state (due at once) and touches the notebook,
// in one transaction; returns the card as stored. A bad title fails before
// anything is written; an unknown notebook or document fails on the foreign
// key and leaves nothing behind. Builds the connection's card tree index first
// when it has none (repo/card_tree_index.h).
Result<Card> insert_excerpt_card(db::Connection& conn, const NewExcerpt& input);

// The editable fields of update_card: none keeps the stored value.
struct CardPatch {
  std::optional<std::string> display_title;  // given (even empty) replaces; none keeps
  std::optional<std::string> note_md;
  std::optional<std::string> color;
  std::optional<std::string> excerpt_text;
  std::optional<bool> in_inbox;
};

// Applies the patch to a live card and stamps modified_at; returns the card as
// stored. Unknown or deleted: NotFound "card " + id, nothing changed.
Result<Card> patch_card(db::Connection& conn, const std::string& id, const CardPatch& patch);

// Maps every row of a statement selected with CARD_COLUMNS.
Result<std::vector<Card>> collect_cards(db::Statement& stmt);

}  // namespace stackmere::repo
