// Saved canvas views through the dispatcher: the order of the input checks,
// name normalisation and case-insensitive uniqueness, replacing updates, the
// list order and deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/cards_test_fixture.h"
#include "repo/canvas_views.h"

namespace stackmere {
namespace {

using namespace cards_test;

// The defaults pass every check except that the name is the caller's, so a case changes just the
// fields it is about. The viewport numbers have exact binary forms, which lets the tests compare
// them with plain equality.
Json view_input(const std::string& name, double zoom = 1.0, const std::string& density = "standard",
                const Json& focus = nullptr) {
  return {{"name", name},          {"focusedCardId", focus}, {"viewportX", -120.5}, {"viewportY", 40},
          {"viewportZoom", zoom},  {"density", density},     {"outlineOpen", true}};
}

TEST(CanvasViews, ChecksInOrderAndNothingWritten) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string foreign = make_card(app, other_nb);
  const std::string viewport = "invalid input: invalid canvas viewport";
  const std::string density = "invalid input: invalid canvas density";
  const std::string focus = "invalid input: focused card does not belong to this notebook";
  struct Case {
    Json input;
    std::string error;
  };
  // Each row breaks one check fewer than a row that fails earlier, which pins the order viewport,
  // density, focus, name. Density is case-sensitive: "Study" is refused while "study" gets through
  // to the focus check. A focused card from another notebook and one that does not exist give the
  // same text.
  const std::vector<Case> cases = {
      {view_input("", 0.19, "Study", foreign), viewport},  // every check fails: the viewport wins
      {view_input("", 2.01), viewport},
      {view_input("", 1.0, "Study", foreign), density},
      {view_input("", 1.0, "study", foreign), focus},
      {view_input("", 1.0, "study", "ghost"), focus},
      {view_input(" \t\n "), "invalid input: canvas view name cannot be empty"},
      {view_input(repeat("\u00e4", 81)), "invalid input: canvas view name must be at most 80 characters"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app.rejected("create_canvas_view", {{"notebookId", nb}, {"input", c.input}}), c.error);
  }
  // The probe takes the database lock itself, so it has to run before this test takes that lock
  // for the direct calls below.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM canvas_views"), "0");

  // Non-finite numbers cannot travel in JSON; the check still refuses them.
  auto conn = app.state().db.lock();
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    // The bad number goes first into a viewport coordinate and then, in the second input, into the
    // zoom. All other fields are valid, so the viewport text can come only from that number.
    repo::CanvasViewInput input{"name", std::nullopt, bad, 0, 1, "standard", false};
    EXPECT_EQ(repo::validate_view_input(*conn, nb, input).error().message(), viewport);
    input = {"name", std::nullopt, 0, 0, bad, "standard", false};
    EXPECT_EQ(repo::validate_view_input(*conn, nb, input).error().message(), viewport);
  }
}

TEST(CanvasViews, CreateNamesAndBounds) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string card = make_card(app, nb);

  // The name shows the normalisation: outer blanks are trimmed and the two inner tabs become one
  // space, giving "Deep dive". The zoom of 0.2 is the lowest accepted value, as 0.19 is refused in
  // the test above.
  Json view = app.ok("create_canvas_view",
                     {{"notebookId", nb}, {"input", view_input("  Deep\t\tdive ", 0.2, "compact", card)}});
  std::vector<std::string> keys;
  for (const auto& item : view.items()) keys.push_back(item.key());
  // Comparing a vector checks the order of the keys as well as their presence, so moving a field
  // in the reply fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "notebookId", "name", "focusedCardId", "viewportX", "viewportY",
                                            "viewportZoom", "density", "outlineOpen", "createdAt", "modifiedAt"}));
  EXPECT_EQ(view["name"], "Deep dive");
  EXPECT_EQ(view["focusedCardId"], card);
  EXPECT_EQ(view["viewportX"], -120.5);
  EXPECT_EQ(view["viewportZoom"], 0.2);
  EXPECT_EQ(view["density"], "compact");
  EXPECT_TRUE(view["outlineOpen"].get<bool>());
  EXPECT_EQ(view["createdAt"], view["modifiedAt"]);

  // Both upper limits at once: zoom 2.0 and 80 characters. Each character takes two bytes in
  // UTF-8, so this name has 160 bytes and passes only because the limit counts characters.
  app.ok("create_canvas_view", {{"notebookId", nb}, {"input", view_input(repeat("\u00e4", 80), 2.0)}});
  app.ok("create_canvas_view", {{"notebookId", nb}, {"input", view_input("review")}});
  // Names are unique per notebook regardless of ASCII case.
  EXPECT_EQ(app.rejected("create_canvas_view", {{"notebookId", nb}, {"input", view_input("Review")}}),
            "database error: UNIQUE constraint failed: canvas_views.notebook_id, canvas_views.name");
  app.ok("create_canvas_view", {{"notebookId", other_nb}, {"input", view_input("Review")}});
  // The input itself is valid and has no focused card, so no input check stops it; the foreign key
  // on the notebook does.
  EXPECT_EQ(app.rejected("create_canvas_view", {{"notebookId", "ghost"}, {"input", view_input("x")}}),
            "database error: FOREIGN KEY constraint failed");
}

TEST(CanvasViews, UpdateReplacesListOrdersDeleteRemoves) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string card = make_card(app, nb);
  Json first = app.ok("create_canvas_view", {{"notebookId", nb}, {"input", view_input("first", 1, "study", card)}});
  Json second = app.ok("create_canvas_view", {{"notebookId", nb}, {"input", view_input("Second")}});
  std::string id = first["id"];
  // Fixed times make the order certain, since two views created in quick succession could carry
  // the same time. With 5 for "first" and 7 for "Second", the later change is listed first.
  exec(app, "UPDATE canvas_views SET modified_at = 5, created_at = 5 WHERE id = '" + id + "'");
  exec(app, "UPDATE canvas_views SET modified_at = 7 WHERE id = '" + second["id"].get<std::string>() + "'");

  auto names = [&]() {
    std::vector<std::string> out;
    for (const Json& v : app.ok("list_canvas_views", {{"notebookId", nb}})) out.push_back(v["name"]);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Second", "first"}));
  // With equal times the name decides. A plain byte comparison would put "Second" ahead, because
  // capital S sorts before small f.
  exec(app, "UPDATE canvas_views SET modified_at = 7");
  EXPECT_EQ(names(), (std::vector<std::string>{"first", "Second"}));  // ties by name, ignoring case

  Json input = view_input("renamed", 1.5, "compact");
  input.erase("focusedCardId");  // an absent focus clears it
  Json updated = app.ok("update_canvas_view", {{"id", id}, {"notebookId", nb}, {"input", input}});
  EXPECT_EQ(updated["name"], "renamed");
  EXPECT_TRUE(updated["focusedCardId"].is_null());
  EXPECT_EQ(updated["viewportZoom"], 1.5);
  // The creation time set by hand above survives the update, while the modification time is
  // stamped anew and so passes 7. That also moves the renamed view ahead of "Second", which still
  // has 7.
  EXPECT_EQ(updated["createdAt"], 5);
  EXPECT_GT(updated["modifiedAt"].get<int64_t>(), 7);
  EXPECT_EQ(names().front(), "renamed");

  const std::string missing = "not found: canvas view " + id;
  EXPECT_EQ(app.rejected("update_canvas_view", {{"id", id}, {"notebookId", other_nb}, {"input", input}}), missing);
  EXPECT_EQ(app.rejected("delete_canvas_view", {{"id", id}, {"notebookId", other_nb}}), missing);
  // This succeeds only if the refused delete through the other notebook left the row in place.
  app.ok("delete_canvas_view", {{"id", id}, {"notebookId", nb}});
  EXPECT_EQ(app.rejected("delete_canvas_view", {{"id", id}, {"notebookId", nb}}), missing);
  EXPECT_EQ(app.ok("list_canvas_views", {{"notebookId", "unknown"}}), Json::array());
}

}  // namespace
}  // namespace stackmere
