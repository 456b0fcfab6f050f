// Groups and batch placements through the dispatcher: group creation, the
// placement rules, all-or-nothing batches, and dissolving and restoring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cards_test_fixture.h"

namespace stackmere {
namespace {

using namespace cards_test;

// A member that joins the group being created cannot name its parent, because the group has no id
// yet. The flag stands in for it, and the parent stays null.
Json attached(const std::string& id, double sort_order, const Json& x = nullptr, const Json& y = nullptr) {
  Json p = placement(id, nullptr, sort_order, x, y);
  p["attachToGroup"] = true;
  return p;
}

TEST(CreateCardGroup, RefusedInputsWriteNothing) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string card = make_card(app, nb);
  struct Case {
    std::string title;
    Json members;
    std::string error;
  };
  // The blank title is not empty as sent but is empty once trimmed, and 161 characters is one over
  // the limit. The unknown card is tried both as the moved card and as the new parent, and both
  // give the same text.
  const std::vector<Case> cases = {
      {"", Json::array(), "invalid input: a group must contain at least one card"},
      {" \t ", {attached(card, 1)}, "invalid input: group title cannot be empty"},
      {std::string(161, 'g'), {attached(card, 1)},
       "invalid input: card display title must be at most 160 characters"},
      {"G", {attached("ghost", 1)}, "not found: card ghost"},
      {"G", {placement(card, "ghost", 1)}, "not found: card ghost"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app.rejected("create_card_group",
                           {{"notebookId", nb}, {"title", c.title}, {"x", 0}, {"y", 0}, {"members", c.members}}),
              c.error);
  }
  // No check comes ahead of the insert for an unknown notebook, so the refusal is the foreign
  // key's own error text.
  EXPECT_EQ(app.rejected("create_card_group",
                         {{"notebookId", "ghost"}, {"title", "G"}, {"x", 0}, {"y", 0}, {"members", {attached(card, 1)}}}),
            "database error: FOREIGN KEY constraint failed");
  // Only the card made at the start may remain, with its single review state. A group row left
  // behind by any refused call would raise the counts.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM cards"), "1");
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM review_states"), "1");
}

TEST(CreateCardGroup, GroupRowReviewStateAndMembers) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string doc = make_document(app);
  std::string r0 = make_card(app, nb, "r0");
  std::string r1 = make_card(app, nb, "r1");
  std::string gone = make_card(app, nb, "gone");
  Json inbox = app.ok("create_excerpt", {{"notebookId", nb}, {"documentId", doc}, {"color", "yellow"}});
  std::string elsewhere = make_card(app, nb, "elsewhere");
  // The deletion is written straight into the table so that a sort order of 50 sits on a dead root
  // card.
  exec(app, "UPDATE cards SET sort_order = 50, deleted_at = 1 WHERE id = '" + gone + "'");
  // Live roots: r0 (0), r1 (1), inbox (3), elsewhere (4); the deleted 50 does not count.

  Json group = app.ok("create_card_group",
                      {{"notebookId", nb},
                       {"title", "  Chapter\t\tOne "},
                       {"x", 100},
                       {"y", 200.5},
                       {"members", {attached(r0, 1, 10, 20), attached(inbox["id"], 2), placement(elsewhere, r1, 7)}}});
  std::string gid = group["id"];
  EXPECT_TRUE(group["isGroup"].get<bool>());
  EXPECT_EQ(group["color"], "purple");
  // Outer white space is trimmed and the two tabs inside become one space.
  EXPECT_EQ(group["displayTitle"], "Chapter One");
  // The group goes after the last live root: 4 + 1 = 5. Counting the deleted card would give 51,
  // and counting after the members had left the root would give 2, since only r1 at 1 would
  // remain.
  EXPECT_EQ(group["sortOrder"], 5.0);
  EXPECT_EQ(group["posX"], 100.0);
  EXPECT_EQ(group["posY"], 200.5);
  EXPECT_TRUE(group["parentCardId"].is_null());
  EXPECT_FALSE(group["inInbox"].get<bool>());
  // A group gets a review state like any card, but suspended, with its due time equal to its
  // creation time.
  EXPECT_EQ(scalar(app, "SELECT suspended || ',' || due FROM review_states WHERE card_id = '" + gid + "'"),
            "1," + std::to_string(group["createdAt"].get<int64_t>()));

  Json first = listed(app, nb, r0);
  EXPECT_EQ(first["parentCardId"], gid);
  EXPECT_EQ(first["sortOrder"], 1.0);
  EXPECT_EQ(first["posX"], 10.0);
  Json moved_inbox = listed(app, nb, inbox["id"]);
  EXPECT_EQ(moved_inbox["parentCardId"], gid);
  // Joining a group must leave the card outside the inbox.
  EXPECT_FALSE(moved_inbox["inInbox"].get<bool>());
  // A member without the attach flag goes to the parent it names, so one call can create a group
  // and also move cards elsewhere.
  EXPECT_EQ(listed(app, nb, elsewhere)["parentCardId"], r1);

  // One time stamp for the group, every moved card and the notebook.
  std::string stamp = std::to_string(group["createdAt"].get<int64_t>());
  // r1 is left out because it only gained a child; its own placement was not part of the call.
  for (const std::string& id : {r0, inbox["id"].get<std::string>(), elsewhere}) {
    EXPECT_EQ(column(app, id, "modified_at"), stamp);
  }
  EXPECT_EQ(scalar(app, "SELECT modified_at FROM notebooks WHERE id = '" + nb + "'"), stamp);
}

TEST(SetCardPlacements, BatchIsAllOrNothing) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string a = make_card(app, nb, "a");
  std::string b = make_card(app, nb, "b");
  std::string deleted = make_card(app, nb, "deleted");
  std::string foreign = make_card(app, other_nb, "foreign");
  exec(app, "UPDATE cards SET deleted_at = 1 WHERE id = '" + deleted + "'");

  struct Case {
    Json members;
    std::string error;
  };
  // Each case starts with a valid move of a under b, so the second placement is the one that
  // fails. In the first case b under a is a cycle only because a is already under b, so placements
  // are checked against the state left by earlier ones. A card of another notebook gives a
  // different error as a parent than as the moved card.
  const std::vector<Case> cases = {
      {{placement(a, b, 1), placement(b, a, 1)}, "invalid input: cannot move a card into its own subtree"},
      {{placement(a, b, 1), placement(a, a, 1)}, "invalid input: cannot move a card into its own subtree"},
      {{placement(a, b, 1), placement(b, deleted, 1)}, "not found: card " + deleted},
      {{placement(a, b, 1), placement(b, "ghost", 1)}, "not found: card ghost"},
      {{placement(a, b, 1), placement(b, foreign, 1)}, "invalid input: cannot move a card between notebooks"},
      {{placement(a, b, 1), placement(foreign, nullptr, 1)}, "not found: card " + foreign},
      {{placement(a, b, 1), placement(deleted, nullptr, 1)}, "not found: card " + deleted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app.rejected("set_card_placements", {{"notebookId", nb}, {"members", c.members}}), c.error);
    EXPECT_EQ(parent_of(app, a), "NULL") << "the first placement was rolled back: " << c.error;
  }

  // Both halves of a position, or neither; the card keeps x only when y comes too.
  app.ok("set_card_placements", {{"notebookId", nb}, {"members", {placement(a, b, 3, 1, 2), placement(b, nullptr, 9, 5)}}});
  EXPECT_EQ(parent_of(app, a), b);
  // The columns hold floating-point values, so SQLite prints 1 as 1.0 when joining them.
  EXPECT_EQ(column(app, a, "pos_x || ',' || pos_y || ',' || sort_order"), "1.0,2.0,3.0");
  // b was sent x = 5 without y, so neither half is stored.
  EXPECT_EQ(column(app, b, "pos_x"), "NULL");

  // The old stamp of 1 makes any new modification time visible.
  exec(app, "UPDATE notebooks SET modified_at = 1");
  // An empty batch still counts as a change to the notebook.
  app.ok("set_card_placements", {{"notebookId", nb}, {"members", Json::array()}});
  EXPECT_NE(scalar(app, "SELECT modified_at FROM notebooks WHERE id = '" + nb + "'"), "1");
  // With no members to look up, an unknown notebook id is accepted and does nothing visible.
  app.ok("set_card_placements", {{"notebookId", "unknown"}, {"members", Json::array()}});
}

TEST(SetCardGroupActive, DissolveAndRestore) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string outer = make_card(app, nb, "outer");
  std::string c1 = make_card(app, nb, "c1");
  std::string c2 = make_card(app, nb, "c2");
  std::string plain = make_card(app, nb, "plain");
  Json group = app.ok("create_card_group", {{"notebookId", nb},
                                            {"title", "G"},
                                            {"x", 1},
                                            {"y", 2},
                                            {"members", {attached(c1, 1, 30, 40), attached(c2, 2)}}});
  std::string gid = group["id"];
  // The group is moved under another card so that its parent differs from the root; otherwise a
  // dissolve that sent members to the root would look the same as one that sent them to the
  // group's parent.
  app.ok("reparent_card", {{"id", gid}, {"parentCardId", outer}, {"sortOrder", 6}, {"x", 1}, {"y", 2}});

  // A failing placement rolls the whole dissolve back.
  EXPECT_EQ(app.rejected("set_card_group_active",
                         {{"id", gid}, {"active", false}, {"members", {placement(c2, outer, 1), placement("ghost", nullptr, 1)}}}),
            "not found: card ghost");
  // The move of c2 to outer came before the failing placement, so finding c2 still in the group
  // shows the rollback.
  EXPECT_EQ(parent_of(app, c2), gid);
  EXPECT_EQ(column(app, gid, "deleted_at"), "NULL");

  // No placements are given, so the members fall to the group's parent, outer.
  app.ok("set_card_group_active", {{"id", gid}, {"active", false}, {"members", Json::array()}});
  EXPECT_TRUE(listed(app, nb, gid).is_null());
  EXPECT_EQ(parent_of(app, c1), outer);
  // c1 changes its parent only; its order 1 and position 30, 40 stay as they were in the group.
  EXPECT_EQ(column(app, c1, "sort_order || ',' || pos_x || ',' || pos_y"), "1.0,30.0,40.0");
  EXPECT_EQ(parent_of(app, c2), outer);
  EXPECT_EQ(app.rejected("set_card_group_active", {{"id", gid}, {"active", false}, {"members", Json::array()}}),
            "invalid input: group " + gid + " is already deleted");

  // Restoring does not gather former members by itself. Only c1 is listed, so c1 returns and c2
  // stays under outer.
  app.ok("set_card_group_active", {{"id", gid}, {"active", true}, {"members", {placement(c1, gid, 1, 30, 40)}}});
  Json back = listed(app, nb, gid);
  // The deleted row kept its parent, order and position, so the group comes back where it was:
  // under outer, at order 6.
  EXPECT_EQ(back["parentCardId"], outer);
  EXPECT_EQ(back["sortOrder"], 6.0);
  EXPECT_EQ(back["posX"], 1.0);
  EXPECT_EQ(parent_of(app, c1), gid);
  EXPECT_EQ(parent_of(app, c2), outer);
  EXPECT_EQ(app.rejected("set_card_group_active", {{"id", gid}, {"active", true}, {"members", Json::array()}}),
            "invalid input: group " + gid + " is already active");
  EXPECT_EQ(scalar(app, "SELECT suspended FROM review_states WHERE card_id = '" + gid + "'"), "1");

  EXPECT_EQ(app.rejected("set_card_group_active", {{"id", "ghost"}, {"active", true}, {"members", Json::array()}}),
            "not found: card ghost");
  // The plain card is deleted first to fix the order of checks. Whether it is a group is tested
  // before its deletion state; otherwise active = false would report that it is already deleted.
  app.ok("delete_card", {{"id", plain}});
  for (bool active : {true, false}) {
    EXPECT_EQ(app.rejected("set_card_group_active", {{"id", plain}, {"active", active}, {"members", Json::array()}}),
              "invalid input: card " + plain + " is not a group");
  }
}

}  // namespace
}  // namespace stackmere
