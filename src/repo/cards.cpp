// Card rows: reading, listing, creating and editing; see cards.h.
#include "repo/cards.h"

#include <sqlite3.h>

#include "base/ids.h"
#include "base/json_text.h"
#include "base/unicode_text.h"
#include "repo/card_tree_index.h"
#include "repo/column_reads.h"
#include "repo/record_json.h"

namespace stackmere::repo {

namespace {

// Column readers that refuse a value of the wrong storage class instead of
// converting it silently.
struct RowReader {
  // Borrowed, not owned: the statement must stay on its current row for as long as the reader is
  // in use.
  const db::Statement& row;
  // The first mismatch met. The readers return placeholders after a failure, so whoever uses them
  // must look here before trusting any value.
  std::optional<AppError> error;

  // Ask for the type before fetching the value: once SQLite has converted a column, the type it
  // reports is undefined.
  int type(int col) const { return sqlite3_column_type(row.raw(), col); }
  void fail(int col, int t) {
    if (!error) error = column_type_error(row, col, t);
  }

  // NULL is refused here too, since its type is not SQLITE_TEXT. The empty string returned on
  // failure only lets the caller carry on to its final error check.
  std::string text(int col) {
    int t = type(col);
    if (t != SQLITE_TEXT) {
      fail(col, t);
      return {};
    }
    return row.get_text(col);
  }
  // Only NULL becomes none. A stored empty string stays a present value, and a blob or number
  // still fails through text().
  std::optional<std::string> opt_text(int col) {
    if (type(col) == SQLITE_NULL) return std::nullopt;
    return text(col);
  }
  // No rounding or parsing: a REAL 3.0 or a TEXT "3" is an error, not 3.
  int64_t integer(int col) {
    int t = type(col);
    if (t != SQLITE_INTEGER) {
      fail(col, t);
      return 0;
    }
    return row.get_int(col);
  }
  // Any nonzero integer counts as true, so a stored 2 reads the same as 1.
  bool flag(int col) { return integer(col) != 0; }
  // Accepts INTEGER beside FLOAT, as widening is harmless for a coordinate or sort order: a stored
  // 3 reads as 3.0. TEXT, BLOB and NULL fail.
  double number(int col) {
    int t = type(col);
    if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) {
      fail(col, t);
      return 0;
    }
    return row.get_double(col);
  }
  std::optional<double> opt_number(int col) {
    if (type(col) == SQLITE_NULL) return std::nullopt;
    return number(col);
  }
};

// Sort order of a new excerpt: after every root the notebook ever had, deleted
// roots included, so a card never lands between older ones. The card tree
// index holds the deleted roots too (the file's indexes leave them out); the
// largest live and the largest deleted root are each one seek there, where
// the same max over `cards` read every card of the library.
constexpr char kInsertExcerptSql[] =
    "INSERT INTO cards (id, notebook_id, document_id, anchor, excerpt_text, excerpt_image, note_md, color, "
    "display_title, sort_order, created_at, modified_at, in_inbox) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
    "coalesce((SELECT max(top) + 1 FROM ("
    "SELECT max(sort_order) AS top FROM temp.card_tree_index "
    "WHERE parent_card_id IS NULL AND notebook_id = ?2 AND deleted = 0 "
    "UNION ALL SELECT max(sort_order) FROM temp.card_tree_index "
    "WHERE parent_card_id IS NULL AND notebook_id = ?2 AND deleted = 1)), 0), "
    "?10, ?10, ?11)";

}  // namespace

// The numbers are positions in CARD_COLUMNS, so that list and these reads must change together.
// display_title sits at 18, far from its place in the JSON order.
Result<Card> card_from_row(const db::Statement& row) {
  RowReader r{row, std::nullopt};
  Card card;
  card.id = r.text(0);
  card.notebook_id = r.text(1);
  card.document_id = r.opt_text(2);
  card.anchor = r.opt_text(3);
  card.excerpt_text = r.opt_text(4);
  card.excerpt_image = r.opt_text(5);
  card.note_md = r.opt_text(6);
  card.color = r.text(7);
  card.parent_card_id = r.opt_text(8);
  card.sort_order = r.number(9);
  card.collapsed = r.flag(10);
  card.created_at = r.integer(11);
  card.modified_at = r.integer(12);
  card.pos_x = r.opt_number(13);
  card.pos_y = r.opt_number(14);
  card.is_group = r.flag(15);
  card.frame_w = r.opt_number(16);
  card.frame_h = r.opt_number(17);
  card.display_title = r.opt_text(18);
  card.in_inbox = r.flag(19);
  // Checked once, after all twenty reads. With bad values in columns 7 and 11 the error is about
  // column 7, because RowReader keeps the first.
  if (r.error) return *r.error;
  return card;
}

namespace {

// Page contract: the record's keys, in this order (displayTitle eighth,
// though its column came later). Both the document form and the text form
// walk this one list.
template <class CardRef, class Field>
void visit_card_fields(CardRef& card, Field&& field) {
  // CardRef deduces to Card for the document form, which moves the texts out, and to const Card
  // for the text form, which only reads them. A new field needs a matching overload of both
  // field_json and write_field.
  field("id", card.id);
  field("notebookId", card.notebook_id);
  field("documentId", card.document_id);
  field("anchor", card.anchor);
  field("excerptText", card.excerpt_text);
  field("excerptImage", card.excerpt_image);
  field("noteMd", card.note_md);
  field("displayTitle", card.display_title);
  field("color", card.color);
  field("parentCardId", card.parent_card_id);
  field("sortOrder", card.sort_order);
  field("collapsed", card.collapsed);
  field("createdAt", card.created_at);
  field("modifiedAt", card.modified_at);
  field("posX", card.pos_x);
  field("posY", card.pos_y);
  field("isGroup", card.is_group);
  field("frameW", card.frame_w);
  field("frameH", card.frame_h);
  field("inInbox", card.in_inbox);
}

// A field as the document holds it, its text taken over.
Json field_json(std::string& text) { return Json(std::move(text)); }
// Takes a mutable reference because the text is moved out; the card's own field must not be read
// afterwards.
Json field_json(std::optional<std::string>& text) { return json_text(std::move(text)); }
Json field_json(double value) { return json_number(value); }
Json field_json(const std::optional<double>& value) { return json_number(value); }
Json field_json(bool value) { return Json(value); }
Json field_json(int64_t value) { return Json(value); }

// The same field written as text: absent values and non-finite floats as null.
void write_field(JsonTextWriter& out, const std::string& text) { out.string(text); }
// Absent and empty stay distinct: none is written as null, an empty text as an empty string.
void write_field(JsonTextWriter& out, const std::optional<std::string>& text) {
  if (text) {
    out.string(*text);
  } else {
    out.null();
  }
}
void write_field(JsonTextWriter& out, double value) { out.number(value); }
void write_field(JsonTextWriter& out, const std::optional<double>& value) {
  if (value) {
    out.number(*value);
  } else {
    out.null();
  }
}
void write_field(JsonTextWriter& out, bool value) { out.boolean(value); }
void write_field(JsonTextWriter& out, int64_t value) { out.integer(value); }

// The overload of write_field is picked by each field's static type, so the visitor needs no
// switch on keys.
void write_card_json(JsonTextWriter& out, const Card& card) {
  out.begin_object();
  visit_card_fields(card, [&out](const char* key, const auto& value) {
    out.key(key);
    write_field(out, value);
  });
  out.end_object();
}

}  // namespace

// Leaves the card with its texts moved out; callers must be done with it.
Json card_to_json(Card&& card) {
  Json j = Json::object();
  // One slot for each field that visit_card_fields passes, so the storage does not regrow while
  // the record is filled.
  j.get_ref<Json::object_t&>().reserve(20);
  visit_card_fields(card, [&j](const char* key, auto& value) { append_field(j, key, field_json(value)); });
  return j;
}

// The explicit copy keeps the caller's card whole and, being a temporary, selects the overload
// above; passing the card itself would call this function again without end.
Json card_to_json(const Card& card) { return card_to_json(Card(card)); }

namespace {

// Every row of `stmt` as one JSON array of cards, each row written as soon
// as it is read.
Result<std::string> cards_json_text(db::Statement& stmt) {
  // The writer fills the buffer that take_reply_text() hands out at the end, so the array has to
  // be closed before the text is taken.
  JsonTextWriter out(reply_buffer());
  out.begin_array();
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // A bad row returns from here, before take_reply_text(), so a half-written array never reaches
    // the caller.
    SM_TRY_ASSIGN(Card card, card_from_row(stmt));
    write_card_json(out, card);
  }
  out.end_array();
  return take_reply_text();
}

}  // namespace

Json cards_to_json(const std::vector<Card>& cards) { return cards_to_json(std::vector<Card>(cards)); }

Json cards_to_json(std::vector<Card>&& cards) {
  Json list = Json::array();
  auto& items = list.get_ref<Json::array_t&>();
  items.reserve(cards.size());
  for (Card& card : cards) items.push_back(card_to_json(std::move(card)));
  // The elements have lost their texts by now; emptying the list keeps the caller from seeing
  // hollow cards.
  cards.clear();
  return list;
}

// Steps the statement to its end, so bind it first. An error on a later row drops the cards
// already read.
Result<std::vector<Card>> collect_cards(db::Statement& stmt) {
  std::vector<Card> cards;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(Card card, card_from_row(stmt));
    cards.push_back(std::move(card));
  }
  return cards;
}

namespace {

// Returns the statement bound but not yet stepped. The record list and the JSON text both start
// here, which keeps their rows and order the same.
Result<db::Statement> notebook_cards_query(db::Connection& conn, const std::string& notebook_id) {
  // Built once, on the first call. The columns are qualified with "cards.", so the table must not
  // be given an alias here.
  static const std::string sql = std::string("SELECT ") + CARD_COLUMNS +
                                 " FROM cards WHERE notebook_id = ?1 AND deleted_at IS NULL ORDER BY created_at";
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  stmt.bind(1, notebook_id);
  return stmt;
}

// Equality never matches NULL, so a card without a document shows up only in the notebook's list.
Result<db::Statement> document_cards_query(db::Connection& conn, const std::string& notebook_id,
                                           const std::string& document_id) {
  static const std::string sql = std::string("SELECT ") + CARD_COLUMNS +
                                 " FROM cards WHERE notebook_id = ?1 AND document_id = ?2 AND deleted_at IS NULL"
                                 " ORDER BY created_at";
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  stmt.bind(1, notebook_id).bind(2, document_id);
  return stmt;
}

}  // namespace

Result<std::vector<Card>> list_cards_for_notebook(db::Connection& conn, const std::string& notebook_id) {
  SM_TRY_ASSIGN(db::Statement stmt, notebook_cards_query(conn, notebook_id));
  return collect_cards(stmt);
}

Result<std::vector<Card>> list_cards_for_document(db::Connection& conn, const std::string& notebook_id,
                                                  const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement stmt, document_cards_query(conn, notebook_id, document_id));
  return collect_cards(stmt);
}

Result<std::string> notebook_cards_json(db::Connection& conn, const std::string& notebook_id) {
  SM_TRY_ASSIGN(db::Statement stmt, notebook_cards_query(conn, notebook_id));
  return cards_json_text(stmt);
}

Result<std::string> document_cards_json(db::Connection& conn, const std::string& notebook_id,
                                        const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement stmt, document_cards_query(conn, notebook_id, document_id));
  return cards_json_text(stmt);
}

Result<Card> load_card(db::Connection& conn, const std::string& id) {
  static const std::string sql =
      std::string("SELECT ") + CARD_COLUMNS + " FROM cards WHERE id = ?1 AND deleted_at IS NULL";
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  stmt.bind(1, id);
  SM_TRY_ASSIGN(bool row, stmt.step());
  // A deleted card is filtered out by the query, so it gives the same answer as an id that never
  // existed.
  if (!row) return AppError::not_found("card " + id);
  return card_from_row(stmt);
}

// The limit applies after collapsing: two words of 80 and 79 characters pass however many spaces
// lie between them, as they count 160, while 80 and 80 count 161 and fail.
Result<std::optional<std::string>> normalize_display_title(std::string_view title) {
  std::string collapsed = text::collapse_whitespace(title);
  if (text::char_count(collapsed) > kMaxDisplayTitleChars) {
    return AppError::invalid_input("card display title must be at most 160 characters");
  }
  // A blank title is a success holding none, which both callers bind as NULL; only a title that is
  // too long is an error.
  if (collapsed.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(collapsed));
}

Result<Card> insert_excerpt_card(db::Connection& conn, const NewExcerpt& input) {
  const std::string id = new_uuid_v7();
  // One timestamp serves the card's two times, the review's due time and the notebook's
  // modified_at, so they agree exactly.
  const int64_t now = now_millis();
  std::optional<std::string> title;
  if (input.display_title) {
    SM_TRY_ASSIGN(title, normalize_display_title(*input.display_title));
  }

  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  // Must come before the insert, whose sort order subquery reads temp.card_tree_index.
  SM_TRY(ensure_card_tree_index(conn));
  {
    // Sort order traced: with the largest live root at 4 and the largest deleted one at 7, the new
    // card gets 8. If one side has no roots its NULL is ignored by the outer max; if both are
    // empty, coalesce gives 0.
    SM_TRY_ASSIGN(db::Statement insert, conn.cached(kInsertExcerptSql));
    // ?10 fills both created_at and modified_at. ?11 puts the card in the inbox exactly when it
    // comes from a document.
    insert.bind(1, id)
        .bind(2, input.notebook_id)
        .bind(3, input.document_id)
        .bind(4, input.anchor)
        .bind(5, input.excerpt_text)
        .bind(6, input.excerpt_image)
        .bind(7, input.note_md)
        .bind(8, input.color)
        .bind(9, title)
        .bind(10, now)
        .bind(11, input.document_id.has_value());
    SM_TRY(insert.run());
  }
  {
    // Shares the card's transaction: if this insert fails, the return leaves it uncommitted and no
    // card without a review state remains.
    SM_TRY_ASSIGN(db::Statement review,
                  conn.cached("INSERT INTO review_states (card_id, state, due, stability, difficulty, reps, lapses) "
                              "VALUES (?1, 0, ?2, 0, 0, 0, 0)"));
    review.bind(1, id).bind(2, now);
    SM_TRY(review.run());
  }
  {
    SM_TRY_ASSIGN(db::Statement touch, conn.cached("UPDATE notebooks SET modified_at = ?2 WHERE id = ?1"));
    touch.bind(1, input.notebook_id).bind(2, now);
    SM_TRY(touch.run());
  }
  SM_TRY(tx.commit());
  // Read back because the sort order was computed inside SQL and is not known here. The commit is
  // already done, so an error from this read does not undo the new card.
  return load_card(conn, id);
}

Result<Card> patch_card(db::Connection& conn, const std::string& id, const CardPatch& patch) {
  std::optional<std::string> title;
  if (patch.display_title) {
    SM_TRY_ASSIGN(title, normalize_display_title(*patch.display_title));
  }
  const int64_t now = now_millis();
  {
    // The title needs the flag ?2 because NULL is a meaningful new value: a given blank title
    // binds 1 and NULL and clears it, while no title binds 0 and keeps it. The other fields use
    // coalesce, so they can be set to an empty text but not back to NULL.
    SM_TRY_ASSIGN(db::Statement update,
                  conn.cached("UPDATE cards SET "
                              "display_title = CASE WHEN ?2 THEN ?3 ELSE display_title END, "
                              "note_md = coalesce(?4, note_md), "
                              "color = coalesce(?5, color), "
                              "excerpt_text = coalesce(?6, excerpt_text), "
                              "in_inbox = coalesce(?7, in_inbox), "
                              "modified_at = ?8 "
                              "WHERE id = ?1 AND deleted_at IS NULL"));
    update.bind(1, id)
        .bind(2, patch.display_title.has_value())
        .bind(3, title)
        .bind(4, patch.note_md)
        .bind(5, patch.color)
        .bind(6, patch.excerpt_text)
        .bind(7, patch.in_inbox)
        .bind(8, now);
    SM_TRY(update.run());
  }
  // Read right after the update, before another write can replace the count. SQLite counts matched
  // rows even if no value differs, so an empty patch on a live card succeeds and still stamps
  // modified_at.
  if (conn.changes() == 0) return AppError::not_found("card " + id);
  return load_card(conn, id);
}

}  // namespace stackmere::repo
