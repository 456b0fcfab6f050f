// Cards through the dispatcher: creation with its review state, editing and
// titles, the lists, and the single-card tree operations, including rows that
// already form a cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/cards_test_fixture.h"
#include "repo/card_tree.h"
#include "repo/cards.h"

namespace stackmere {
namespace {

using namespace cards_test;

TEST(CreateExcerpt, RecordReviewStateAndNotebookTouch) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string doc = make_document(app);
  Json card = app.ok("create_excerpt", {{"notebookId", nb},
                                        {"documentId", doc},
                                        {"anchor", "{\"page\":3}"},
                                        {"excerptText", "Some words"},
                                        {"noteMd", ""},
                                        {"color", "coral"}});
  std::vector<std::string> keys;
  for (const auto& item : card.items()) keys.push_back(item.key());
  // The comparison covers the order of the keys as well as their names, so a field added to,
  // removed from or moved within the card record needs this list changed too.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "notebookId", "documentId", "anchor", "excerptText",
                                            "excerptImage", "noteMd", "displayTitle", "color", "parentCardId",
                                            "sortOrder", "collapsed", "createdAt", "modifiedAt", "posX", "posY",
                                            "isGroup", "frameW", "frameH", "inInbox"}));
  EXPECT_EQ(card["documentId"], doc);
  EXPECT_EQ(card["anchor"], "{\"page\":3}");
  EXPECT_EQ(card["noteMd"], "");  // an empty string stays an empty string
  EXPECT_TRUE(card["excerptImage"].is_null());
  EXPECT_TRUE(card["displayTitle"].is_null());
  EXPECT_EQ(card["color"], "coral");
  // The first root card of a notebook starts at 0; the card made without a document below gets 0 +
  // 1 = 1.
  EXPECT_EQ(card["sortOrder"], 0.0);
  EXPECT_TRUE(card["inInbox"].get<bool>());
  EXPECT_EQ(card["createdAt"], card["modifiedAt"]);

  std::string id = card["id"];
  // Kept as text because scalar answers text. The same number is expected as the review's due time
  // and as the notebook's modified_at, so creation must use one clock reading for all of them.
  std::string created = std::to_string(card["createdAt"].get<int64_t>());
  // The four columns are joined into one string, so a new card reads as its creation time followed
  // by ",0,0,0": due at once, not suspended, and with no repetitions.
  EXPECT_EQ(scalar(app, "SELECT due || ',' || state || ',' || suspended || ',' || reps FROM review_states "
                        "WHERE card_id = '" + id + "'"),
            created + ",0,0,0");
  EXPECT_EQ(scalar(app, "SELECT modified_at FROM notebooks WHERE id = '" + nb + "'"), created);

  // Without a document the card does not wait in the inbox.
  Json plain = app.ok("create_excerpt", {{"notebookId", nb}, {"color", "yellow"}});
  EXPECT_FALSE(plain["inInbox"].get<bool>());
  EXPECT_EQ(plain["sortOrder"], 1.0);
}

TEST(CreateExcerpt, SortOrderCountsDeletedRoots) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string deleted = make_card(app, nb);
  make_card(app, nb);
  // The two cards start at 0 and 1. Raising the deleted one to 7.5 makes it the highest root, so
  // the next card gets 7.5 + 1 = 8.5; counting live cards alone would give 2.
  exec(app, "UPDATE cards SET sort_order = 7.5, deleted_at = 5 WHERE id = '" + deleted + "'");
  Json next = app.ok("create_excerpt", {{"notebookId", nb}, {"color", "yellow"}});
  EXPECT_EQ(next["sortOrder"], 8.5);
}

TEST(CreateExcerpt, UnknownNotebookOrDocumentLeavesNothing) {
  TestApp app;
  std::string nb = make_notebook(app);
  // The message is SQLite's own behind the "database error: " prefix, so the test relies on
  // foreign keys being enforced on the connection.
  EXPECT_EQ(app.rejected("create_excerpt", {{"notebookId", "nope"}, {"color", "yellow"}}),
            "database error: FOREIGN KEY constraint failed");
  EXPECT_EQ(app.rejected("create_excerpt", {{"notebookId", nb}, {"documentId", "nope"}, {"color", "yellow"}}),
            "database error: FOREIGN KEY constraint failed");
  // Both tables must be empty after the two refusals: a card without its review row, or the
  // reverse, would be left behind if the writes were not undone together.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM cards"), "0");
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM review_states"), "0");
}

TEST(DisplayTitle, NormalisedByCreateAndUpdate) {
  const std::string too_long = "invalid input: card display title must be at most 160 characters";
  // 180 characters with doubled spaces: 159 once collapsed, so accepted.
  std::string doubled = repeat("abcdefg  ", 20);
  struct Case {
    std::string given;
    Json stored;        // the title read back, or null
    std::string error;  // the rejection text, or empty
  };
  // The ideographic space (U+3000) and the no-break space (U+00A0) count as white space, and a
  // title with nothing else in it becomes null. The 160 accented letters take 320 bytes in UTF-8
  // and still pass, so the limit counts characters; 161 plain letters do not. Length is measured
  // after collapsing, or the doubled title of 180 would be refused.
  const std::vector<Case> cases = {
      {"  Two\twords\nhere \u3000", "Two words here", ""},
      {"", nullptr, ""},
      {" \t\u00a0 ", nullptr, ""},
      {repeat("\u00e9", 160), repeat("\u00e9", 160), ""},
      {repeat("x", 161), nullptr, too_long},
      {doubled, repeat("abcdefg ", 19) + "abcdefg", ""},
  };
  TestApp app;
  std::string nb = make_notebook(app);
  for (const Case& c : cases) {
    Json args = {{"notebookId", nb}, {"displayTitle", c.given}, {"color", "yellow"}};
    if (!c.error.empty()) {
      EXPECT_EQ(app.rejected("create_excerpt", args), c.error);
      continue;
    }
    Json card = app.ok("create_excerpt", args);
    EXPECT_EQ(card["displayTitle"], c.stored) << c.given;
    // The same raw title goes through update_card, so both commands have to normalise alike.
    Json updated = app.ok("update_card", {{"id", card["id"]}, {"displayTitle", c.given}});
    EXPECT_EQ(updated["displayTitle"], c.stored) << c.given;
  }
  // Six cases, one of them refused, leave five cards.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM cards"), "5");  // the refused title wrote nothing
}

TEST(UpdateCard, GivenValuesReplaceAbsentOnesKeep) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string doc = make_document(app);
  Json card = app.ok("create_excerpt", {{"notebookId", nb},
                                        {"documentId", doc},
                                        {"excerptText", "text"},
                                        {"noteMd", "note"},
                                        {"displayTitle", "Title"},
                                        {"color", "blue"}});
  std::string id = card["id"];
  // Sets the stamp back to 1 so that the next update must show a larger one, without waiting for
  // the clock to move on.
  exec(app, "UPDATE cards SET modified_at = 1 WHERE id = '" + id + "'");

  // An update with only an id changes no content but still stamps modifiedAt.
  Json same = app.ok("update_card", {{"id", id}});
  for (const char* key : {"displayTitle", "noteMd", "color", "excerptText", "inInbox", "createdAt"}) {
    EXPECT_EQ(same[key], card[key]) << key;
  }
  EXPECT_GT(same["modifiedAt"].get<int64_t>(), 1);

  // A null title means the same as no title given, so "Title" stays. An empty note is a real value
  // and replaces the old one.
  Json changed = app.ok("update_card", {{"id", id},
                                        {"displayTitle", nullptr},
                                        {"noteMd", ""},
                                        {"color", "green"},
                                        {"excerptText", "new"},
                                        {"inInbox", false}});
  EXPECT_EQ(changed["displayTitle"], "Title");
  EXPECT_EQ(changed["noteMd"], "");
  EXPECT_EQ(changed["color"], "green");
  EXPECT_EQ(changed["excerptText"], "new");
  EXPECT_FALSE(changed["inInbox"].get<bool>());
  // An empty string is the way to clear a title: it normalises to null, which the explicit null
  // above could not achieve.
  EXPECT_TRUE(app.ok("update_card", {{"id", id}, {"displayTitle", ""}})["displayTitle"].is_null());

  EXPECT_EQ(app.rejected("update_card", {{"id", "nope"}}), "not found: card nope");
  app.ok("delete_card", {{"id", id}});
  // A deleted card is refused with the same message as one that never existed, and the note read
  // straight from the table afterwards is still the empty one, so nothing was written.
  EXPECT_EQ(app.rejected("update_card", {{"id", id}, {"noteMd", "x"}}), "not found: card " + id);
  EXPECT_EQ(column(app, id, "note_md"), "");
}

TEST(ListCards, LiveCardsOnlyOldestFirst) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other = make_notebook(app, "Other");
  std::string doc = make_document(app);
  std::string a = make_card(app, nb, "a");
  Json b = app.ok("create_excerpt", {{"notebookId", nb}, {"documentId", doc}, {"color", "yellow"}});
  std::string c = make_card(app, nb, "c");
  make_card(app, other, "elsewhere");
  // Card c was made last; an early created_at must bring it to the front, so the list follows the
  // stored time and not the order of insertion.
  exec(app, "UPDATE cards SET created_at = 10 WHERE id = '" + c + "'");

  auto ids = [&](const Json& list) {
    std::vector<std::string> out;
    for (const Json& card : list) out.push_back(card["id"]);
    return out;
  };
  EXPECT_EQ(ids(app.ok("list_cards", {{"notebookId", nb}})), (std::vector<std::string>{c, a, b["id"]}));
  EXPECT_EQ(ids(app.ok("list_document_cards", {{"notebookId", nb}, {"documentId", doc}})),
            (std::vector<std::string>{b["id"]}));
  // An unknown notebook gives an empty list and not an error, and so does a document that has no
  // cards in the notebook asked for.
  EXPECT_EQ(app.ok("list_cards", {{"notebookId", "unknown"}}), Json::array());
  EXPECT_EQ(app.ok("list_document_cards", {{"notebookId", other}, {"documentId", doc}}), Json::array());

  app.ok("delete_card", {{"id", c}});
  EXPECT_EQ(ids(app.ok("list_cards", {{"notebookId", nb}})), (std::vector<std::string>{a, b["id"]}));
  app.ok("restore_card", {{"id", c}, {"childIds", Json::array()}});
  // Restoring keeps created_at at 10, which is what puts the card first again.
  EXPECT_EQ(ids(app.ok("list_cards", {{"notebookId", nb}})).front(), c);  // back at its old place
}

TEST(ListCards, StoredValuesAsRead) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string id = make_card(app, nb);
  // Any nonzero whole number counts as collapsed, and the sort order 3 must still leave as a
  // floating-point JSON number.
  exec(app, "UPDATE cards SET collapsed = 2, sort_order = 3, pos_x = 1.5, pos_y = -2 WHERE id = '" + id + "'");
  Json card = listed(app, nb, id);
  EXPECT_TRUE(card["collapsed"].get<bool>());
  EXPECT_TRUE(card["sortOrder"].is_number_float());
  EXPECT_EQ(card["posX"], 1.5);
  EXPECT_EQ(card["posY"], -2.0);

  // A value of the wrong storage class is a read error, not a guess.
  exec(app, "UPDATE cards SET collapsed = 0.5 WHERE id = '" + id + "'");
  EXPECT_EQ(app.rejected("list_cards", {{"notebookId", nb}}),
            "database error: Invalid column type Real at index: 10, name: collapsed");
}

TEST(ListCards, TextReadsAsTheListsDocument) {
  // The list is written straight as text; the page must get exactly the
  // bytes the document of the same cards dumps to, odd stored values too.
  TestApp app;
  std::string nb = make_notebook(app);
  std::string doc = make_document(app);
  // Each entry is the SET part of an UPDATE for one card. Together they cover nulls against empty
  // strings, control characters and an embedded NUL, multi-byte text, bytes that are not valid
  // UTF-8, infinities (9e999 is too large for a double), negative zero, very large and very small
  // numbers, and the ends of the 64-bit range. Only the entry with the anchor sets a document, so
  // the document's list has one card.
  const std::vector<std::string> stored = {
      "display_title = NULL, note_md = NULL, excerpt_text = NULL",
      "excerpt_text = 'line one' || char(10) || 'tab' || char(9) || 'quote \"x\" back \\ nul' || char(0) || '.'",
      "note_md = CAST(X'6361' || X'C3A9' || X'E2809C' || X'F09F939A' AS TEXT), color = 'coral'",
      "excerpt_text = CAST(X'41FF42' || X'E282' || X'EDA080' || X'C0AF' AS TEXT), display_title = CAST(X'C3' AS TEXT)",
      "anchor = '{\"page\":3,\"rects\":[[0.5,1e-7]]}', excerpt_image = 'a.png', document_id = '" + doc + "'",
      "pos_x = 9e999, pos_y = -9e999, frame_w = 1e21, frame_h = 5e-324, sort_order = 3",
      "pos_x = -0.0, pos_y = 0.1, sort_order = -1.5e300, collapsed = 2, is_group = 1, in_inbox = 1",
      "created_at = 9223372036854775807, modified_at = -9223372036854775807",
      "display_title = '', note_md = '', excerpt_text = char(1, 31, 127)",
  };
  std::string parent;
  for (const std::string& set : stored) {
    std::string id = make_card(app, nb);
    exec(app, "UPDATE cards SET " + set + (parent.empty() ? "" : ", parent_card_id = '" + parent + "'") +
                  " WHERE id = '" + id + "'");
    // Each card becomes the parent of the next, so parentCardId is also written as text in all but
    // the first card, where it stays null.
    parent = id;
  }
  Reply reply = app.call("list_cards", {{"notebookId", nb}});
  // The kind matters as much as the content: a reply built as a document would compare equal below
  // without testing the direct writer at all.
  ASSERT_EQ(reply.kind, Reply::Kind::JsonText) << testing::describe(reply);
  Reply of_document = app.call("list_document_cards", {{"notebookId", nb}, {"documentId", doc}});
  ASSERT_EQ(of_document.kind, Reply::Kind::JsonText) << testing::describe(of_document);

  // Locked only after both dispatcher calls, since command bodies lock this database themselves,
  // as search_cards does.
  auto conn = app.state().db.lock();
  auto cards = repo::list_cards_for_notebook(*conn, nb);
  ASSERT_TRUE(cards.ok());
  ASSERT_EQ(cards->size(), stored.size());
  EXPECT_EQ(reply.text, dump_json(repo::cards_to_json(*cards)));
  auto document_cards = repo::list_cards_for_document(*conn, nb, doc);
  ASSERT_TRUE(document_cards.ok());
  ASSERT_EQ(document_cards->size(), 1u);
  EXPECT_EQ(of_document.text, dump_json(repo::cards_to_json(*document_cards)));
  // Parsing and dumping again must give the same bytes, which rules out stray text around the
  // array and any number written in a form of its own.
  EXPECT_EQ(dump_json(Json::parse(reply.text)), reply.text);  // one well-formed value
}

TEST(ReparentCard, SubtreeNotebookAndMissingParentRules) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string root = make_card(app, nb, "root");
  std::string child = make_card(app, nb, "child");
  std::string grandchild = make_card(app, nb, "grandchild");
  std::string sibling = make_card(app, nb, "sibling");
  std::string foreign = make_card(app, other_nb, "foreign");
  // Builds root > child > grandchild, with sibling left as a second root and foreign in the other
  // notebook.
  app.ok("reparent_card", {{"id", child}, {"parentCardId", root}, {"sortOrder", 1}});
  app.ok("reparent_card", {{"id", grandchild}, {"parentCardId", child}, {"sortOrder", 1}});

  const std::string subtree = "invalid input: cannot move a card into its own subtree";
  struct Case {
    std::string id;
    Json parent;
    std::string error;  // empty: accepted
  };
  // Cases run in order on the same cards. Moving root under grandchild is refused because the
  // chain up from grandchild is child, then root, the very card being moved. An unknown card gives
  // the same message whether it is the one moved or the new parent, and the notebook rule holds in
  // both directions.
  const std::vector<Case> cases = {
      {root, root, subtree},
      {root, child, subtree},
      {root, grandchild, subtree},
      {root, "ghost", "not found: card ghost"},
      {"ghost", root, "not found: card ghost"},
      {sibling, foreign, "invalid input: cannot move a card between notebooks"},
      {foreign, root, "invalid input: cannot move a card between notebooks"},
      {child, root, ""},  // under its own parent, new sort order
      {sibling, grandchild, ""},
  };
  for (const Case& c : cases) {
    Json args = {{"id", c.id}, {"parentCardId", c.parent}, {"sortOrder", 4.5}};
    if (c.error.empty()) {
      app.ok("reparent_card", args);
      EXPECT_EQ(parent_of(app, c.id), c.parent.get<std::string>());
      EXPECT_EQ(column(app, c.id, "sort_order"), "4.5");
    } else {
      // Read before the call so that a refused move can be shown to leave the parent as it was.
      // For "ghost" both reads concern a card that does not exist.
      std::string before = parent_of(app, c.id);
      EXPECT_EQ(app.rejected("reparent_card", args), c.error) << c.parent.dump();
      EXPECT_EQ(parent_of(app, c.id), before);
    }
  }
}

TEST(ReparentCard, PositionPairAndInbox) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string doc = make_document(app);
  std::string parent = make_card(app, nb, "parent");
  Json inbox = app.ok("create_excerpt", {{"notebookId", nb}, {"documentId", doc}, {"color", "yellow"}});
  std::string id = inbox["id"];

  // A null x or y is sent as an explicit null. pos_x and pos_y are what the card must show
  // afterwards.
  struct Case {
    Json parent, x, y;
    Json pos_x, pos_y;
    bool in_inbox;
  };
  // The cases move one card step by step. A lone coordinate does not merely go unused, it clears
  // the stored pair: 10 and 20 from the first case are gone after the second. The last case
  // returns the card to the root level, and the inbox flag stays off, so leaving the inbox is not
  // undone by losing the parent.
  const Case cases[] = {
      {nullptr, 10, 20, 10.0, 20.0, true},  // to the root level: the inbox flag stays
      {nullptr, 10, nullptr, nullptr, nullptr, true},
      {parent, 3, 4, 3.0, 4.0, false},      // a parent takes it out of the inbox
      {nullptr, nullptr, 7, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    app.ok("reparent_card", {{"id", id}, {"parentCardId", c.parent}, {"sortOrder", 0}, {"x", c.x}, {"y", c.y}});
    Json card = listed(app, nb, id);
    EXPECT_EQ(card["posX"], c.pos_x);
    EXPECT_EQ(card["posY"], c.pos_y);
    EXPECT_EQ(card["inInbox"], c.in_inbox);
    EXPECT_EQ(card["parentCardId"], c.parent);
  }
}

TEST(DeleteAndRestore, ChildrenMoveUpAndComeBack) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string top = make_card(app, nb, "top");
  std::string mid = make_card(app, nb, "mid");
  std::string a = make_card(app, nb, "a");
  std::string b = make_card(app, nb, "b");
  std::string foreign = make_card(app, other_nb, "foreign");
  // Builds top > mid > a and b. Card a also gets a position, to show that later moves by
  // delete_card keep it.
  app.ok("reparent_card", {{"id", mid}, {"parentCardId", top}, {"sortOrder", 0}});
  app.ok("reparent_card", {{"id", a}, {"parentCardId", mid}, {"sortOrder", 1}, {"x", 5}, {"y", 6}});
  app.ok("reparent_card", {{"id", b}, {"parentCardId", mid}, {"sortOrder", 2}});

  app.ok("delete_card", {{"id", mid}});
  // The children of the deleted card go to its parent, keeping their own sort orders, 1 and 2.
  EXPECT_EQ(parent_of(app, a), top);
  EXPECT_EQ(parent_of(app, b), top);
  EXPECT_EQ(listed(app, nb, a)["sortOrder"], 1.0);
  EXPECT_EQ(listed(app, nb, a)["posX"], 5.0);
  EXPECT_EQ(listed(app, nb, b)["sortOrder"], 2.0);
  EXPECT_EQ(parent_of(app, mid), top);  // the deleted card keeps its own parent
  EXPECT_NE(column(app, mid, "deleted_at"), "NULL");
  // The review row outlives a soft delete, so the card's learning state is still there if it is
  // restored.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM review_states WHERE card_id = '" + mid + "'"), "1");

  // Deleting again stamps it again and succeeds.
  app.ok("delete_card", {{"id", mid}});
  EXPECT_EQ(app.rejected("delete_card", {{"id", "ghost"}}), "not found: card ghost");

  // Restore rebuilds the subtree; a card of another notebook and unknown ids
  // are skipped, so are the card itself and its ancestors (they would close a loop).
  app.ok("restore_card", {{"id", mid}, {"childIds", {a, foreign, "ghost", mid, top, b}}});
  // Of the six ids given only a and b move back. Card top is an ancestor of mid, so hanging it
  // under mid would make the two each other's parent.
  EXPECT_EQ(parent_of(app, a), mid);
  EXPECT_EQ(parent_of(app, b), mid);
  EXPECT_EQ(parent_of(app, foreign), "NULL");
  EXPECT_EQ(parent_of(app, mid), top);
  EXPECT_EQ(parent_of(app, top), "NULL");
  EXPECT_EQ(listed(app, nb, mid)["id"], mid);

  // The card is live again by now, and restore works only on a deleted one, so a second restore is
  // refused just like an unknown id.
  EXPECT_EQ(app.rejected("restore_card", {{"id", mid}, {"childIds", Json::array()}}), "not found: deleted card " + mid);
  EXPECT_EQ(app.rejected("restore_card", {{"id", "ghost"}, {"childIds", Json::array()}}),
            "not found: deleted card ghost");

  // Deleting a root makes its children roots.
  app.ok("delete_card", {{"id", top}});
  EXPECT_EQ(parent_of(app, mid), "NULL");
}

TEST(PositionsAndFlags, PairRuleAndMissingCards) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string id = make_card(app, nb);

  // One row for each command that takes a pair: its two argument keys and the two fields of the
  // card record they end up in.
  struct Case {
    const char* command;
    const char* a_key;
    const char* b_key;
    const char* x_col;
    const char* y_col;
  };
  const Case commands[] = {{"set_card_position", "x", "y", "posX", "posY"},
                           {"set_frame_size", "w", "h", "frameW", "frameH"}};
  for (const Case& c : commands) {
    app.ok(c.command, {{"id", id}, {c.a_key, 120}, {c.b_key, 80.5}});
    EXPECT_EQ(listed(app, nb, id)[c.x_col], 120.0) << c.command;
    EXPECT_EQ(listed(app, nb, id)[c.y_col], 80.5) << c.command;
    // The 1 that was given is not stored on its own; a position or size exists as a whole or not
    // at all.
    app.ok(c.command, {{"id", id}, {c.a_key, 1}, {c.b_key, nullptr}});  // one half clears both
    EXPECT_TRUE(listed(app, nb, id)[c.x_col].is_null()) << c.command;
    EXPECT_TRUE(listed(app, nb, id)[c.y_col].is_null()) << c.command;
  }
  EXPECT_EQ(app.rejected("set_card_position", {{"id", "ghost"}, {"x", 1}, {"y", 1}}), "not found: card ghost");
  // Unlike the position command, setting a frame size on an unknown card succeeds and changes
  // nothing.
  app.ok("set_frame_size", {{"id", "ghost"}, {"w", 1}, {"h", 1}});
  EXPECT_EQ(app.rejected("set_card_group", {{"id", "ghost"}, {"isGroup", true}}), "not found: card ghost");

  app.ok("set_card_group", {{"id", id}, {"isGroup", true}});
  EXPECT_TRUE(listed(app, nb, id)["isGroup"].get<bool>());
  // Turning a card into a group frame does not suspend its review.
  EXPECT_EQ(scalar(app, "SELECT suspended FROM review_states WHERE card_id = '" + id + "'"), "0");

  // The folded flag is written even on a deleted card, and leaves modified_at alone.
  app.ok("delete_card", {{"id", id}});
  // Read after the delete, so that any stamp the delete makes is already in the value and only the
  // collapse is measured.
  std::string modified = column(app, id, "modified_at");
  app.ok("set_card_collapsed", {{"id", id}, {"collapsed", true}});
  EXPECT_EQ(column(app, id, "collapsed"), "1");
  EXPECT_EQ(column(app, id, "modified_at"), modified);
}

TEST(FrameSize, RefusesWhatNoFrameCanBeAndKeepsWhatIsStored) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string id = make_card(app, nb);
  app.ok("set_frame_size", {{"id", id}, {"w", 400}, {"h", 300}});

  // Pieces of raw JSON, each spliced after the id to form the argument text. One negative half is
  // enough for a refusal, whichever half it is and however small, as in -0.5 with 300.
  const std::string refused[] = {R"("w":-124,"h":-222)", R"("w":-0.5,"h":300)", R"("w":400,"h":-1)"};
  for (const std::string& size : refused) {
    Reply reply = app.call_text("set_frame_size", R"({"id":")" + id + R"(",)" + size + "}");
    EXPECT_EQ(reply.kind, Reply::Kind::Rejection) << size;
    EXPECT_EQ(reply.rejection, "invalid input: invalid frame size") << size;
    // The size of 400 by 300 set above must survive each refusal: an invalid pair does not clear
    // the stored one, as half a pair would.
    EXPECT_EQ(listed(app, nb, id)["frameW"], 400.0) << size;
    EXPECT_EQ(listed(app, nb, id)["frameH"], 300.0) << size;
  }
  // Numbers that are not finite cannot travel in JSON; the check still refuses them.
  auto refuse_directly = [&](double w, double h) {
    // The connection is held only while the lambda runs, so the listing that follows can lock the
    // database again.
    auto conn = app.state().db.lock();
    return repo::update_frame_size(*conn, id, repo::ValuePair{w, h}).error().message();
  };
  // NaN compares false with everything, so a test for negative numbers alone would let it through;
  // it has to be refused as not finite.
  EXPECT_EQ(refuse_directly(std::nan(""), 300), "invalid input: invalid frame size");
  EXPECT_EQ(refuse_directly(400, std::nan("")), "invalid input: invalid frame size");
  EXPECT_EQ(refuse_directly(std::numeric_limits<double>::infinity(), 300), "invalid input: invalid frame size");
  EXPECT_EQ(listed(app, nb, id)["frameW"], 400.0);

  // Zero is the smallest size accepted.
  app.ok("set_frame_size", {{"id", id}, {"w", 0}, {"h", 0}});
  EXPECT_EQ(listed(app, nb, id)["frameW"], 0.0);

  // A size stored before the check still loads as it is.
  exec(app, "UPDATE cards SET frame_w = -124, frame_h = -222 WHERE id = '" + id + "'");
  EXPECT_EQ(listed(app, nb, id)["frameW"], -124.0);
  EXPECT_EQ(listed(app, nb, id)["frameH"], -222.0);
}

TEST(TidyNotebookMap, BranchOrWholeNotebook) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string root = make_card(app, nb, "root");
  std::string child = make_card(app, nb, "child");
  std::string cut = make_card(app, nb, "cut");
  std::string below_cut = make_card(app, nb, "below cut");
  std::string outside = make_card(app, nb, "outside");
  app.ok("reparent_card", {{"id", child}, {"parentCardId", root}, {"sortOrder", 0}});
  app.ok("reparent_card", {{"id", cut}, {"parentCardId", child}, {"sortOrder", 0}});
  app.ok("reparent_card", {{"id", below_cut}, {"parentCardId", cut}, {"sortOrder", 0}});
  // Without a WHERE clause this places every card, so whichever positions are gone later were
  // cleared by the command.
  exec(app, "UPDATE cards SET pos_x = 1, pos_y = 2, frame_w = 3, frame_h = 4");
  exec(app, "UPDATE cards SET deleted_at = 9 WHERE id = '" + cut + "'");

  app.ok("tidy_notebook_map", {{"notebookId", nb}, {"rootCardId", root}});
  // The column helper is given an SQL expression here. Joining with a null gives null, while a
  // card that kept both values reads "1.0" and "2.0" run together as "1.02.0".
  for (const std::string& id : {root, child}) EXPECT_EQ(column(app, id, "pos_x || pos_y"), "NULL");
  // The card below the cut is itself live, but the walk down from root ends at the deleted card
  // and never reaches it.
  for (const std::string& id : {cut, below_cut, outside}) EXPECT_EQ(column(app, id, "pos_x || pos_y"), "1.02.0");
  // Tidying clears positions only; manual frame sizes stay.
  EXPECT_EQ(column(app, root, "frame_w"), "3.0");

  // A branch root that is unknown and one that is deleted are refused alike, with a message that
  // does not name the card.
  for (const Json& root_id : {Json("ghost"), Json(cut)}) {
    EXPECT_EQ(app.rejected("tidy_notebook_map", {{"notebookId", nb}, {"rootCardId", root_id}}),
              "not found: canvas branch");
  }
  app.ok("tidy_notebook_map", {{"notebookId", nb}});
  EXPECT_EQ(column(app, outside, "pos_x"), "NULL");
  EXPECT_EQ(column(app, cut, "pos_x"), "1.0");  // deleted cards keep theirs
  // An unknown notebook is accepted and simply has nothing to clear.
  app.ok("tidy_notebook_map", {{"notebookId", "unknown"}});
}

// Rows that already loop (written straight into the table) must not make any
// command spin: the walks stop at a card they have seen.
TEST(CardTree, StoredCyclesNeverHang) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string a = make_card(app, nb, "a");
  std::string b = make_card(app, nb, "b");
  std::string c = make_card(app, nb, "c");
  std::string self = make_card(app, nb, "self");
  std::string mover = make_card(app, nb, "mover");
  // Makes the loop a > b > c > a, each pointing to the next as its parent, and below that a card
  // that is its own parent. No command would store such rows, so they are written with SQL.
  exec(app, "UPDATE cards SET parent_card_id = '" + b + "' WHERE id = '" + a + "'");
  exec(app, "UPDATE cards SET parent_card_id = '" + c + "' WHERE id = '" + b + "'");
  exec(app, "UPDATE cards SET parent_card_id = '" + a + "' WHERE id = '" + c + "'");
  exec(app, "UPDATE cards SET parent_card_id = '" + self + "' WHERE id = '" + self + "'");
  exec(app, "UPDATE cards SET pos_x = 1, pos_y = 1");

  EXPECT_EQ(app.ok("list_cards", {{"notebookId", nb}}).size(), 5u);
  app.ok("tidy_notebook_map", {{"notebookId", nb}, {"rootCardId", a}});
  // Starting at a, the walk must reach all three members once and then end; mover lies outside the
  // loop and keeps its position.
  for (const std::string& id : {a, b, c}) EXPECT_EQ(column(app, id, "pos_x"), "NULL");
  EXPECT_EQ(column(app, mover, "pos_x"), "1.0");
  app.ok("tidy_notebook_map", {{"notebookId", nb}, {"rootCardId", self}});

  // Moving a card under a looping chain that does not contain it is allowed;
  // moving a loop member under its own loop is refused.
  app.ok("reparent_card", {{"id", mover}, {"parentCardId", a}, {"sortOrder", 0}});
  // The parent of c is a, so a would be going under its own child.
  EXPECT_EQ(app.rejected("reparent_card", {{"id", a}, {"parentCardId", c}, {"sortOrder", 0}}),
            "invalid input: cannot move a card into its own subtree");
  // The chain above self is self alone and does not contain mover, so the move is allowed. The
  // next one is refused because b is already the parent of a.
  app.ok("set_card_placements", {{"notebookId", nb}, {"members", {placement(mover, self, 1)}}});
  EXPECT_EQ(app.rejected("set_card_placements", {{"notebookId", nb}, {"members", {placement(b, a, 1)}}}),
            "invalid input: cannot move a card into its own subtree");

  // What matters for these calls is that they return at all. Both deleted cards are restored and
  // the lists of children include loop members and the card itself, so the count must be five
  // again.
  app.ok("delete_card", {{"id", b}});
  app.ok("restore_card", {{"id", b}, {"childIds", {a, c, self}}});
  app.ok("delete_card", {{"id", self}});
  app.ok("restore_card", {{"id", self}, {"childIds", {self}}});
  EXPECT_EQ(app.ok("list_cards", {{"notebookId", nb}}).size(), 5u);
}

}  // namespace
}  // namespace stackmere
