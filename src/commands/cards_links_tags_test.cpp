// Card links and tags through the dispatcher: label normalisation and limits,
// one link per direction, tag name normal forms, and lists that follow soft
// deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/cards_test_fixture.h"

namespace stackmere {
namespace {

using namespace cards_test;

// Returns a copy of the listed link, or JSON null when the list has none, so callers can test for
// absence with is_null().
Json link_of(TestApp& app, const std::string& nb, const std::string& from, const std::string& to) {
  for (const Json& link : app.ok("list_card_links", {{"notebookId", nb}})) {
    if (link["fromCardId"] == from && link["toCardId"] == to) return link;
  }
  return nullptr;
}

TEST(CardLinks, LabelsAreNormalisedAndLimited) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string a = make_card(app, nb, "a");
  std::string b = make_card(app, nb, "b");
  const std::string too_long = "invalid input: link label must be at most 80 characters";
  struct Case {
    Json label;
    Json stored;        // the listed label
    std::string error;  // or the rejection
  };
  // The cases run in order against the same link, so each starts from the label the one before
  // left. The letter used takes two bytes in UTF-8: 80 of them are 160 bytes and still pass, so
  // the limit counts characters. After the refused 81, the 80 from the previous case must still be
  // stored.
  const std::vector<Case> cases = {
      {"first", "first", ""},
      {"second", "second", ""},  // the same pair again replaces the label
      {nullptr, nullptr, ""},    // and without one clears it
      {"   ", nullptr, ""},
      {"  two \t  words ", "two words", ""},
      {repeat("\u00fc", 80), repeat("\u00fc", 80), ""},
      {repeat("\u00fc", 81), repeat("\u00fc", 80), too_long},
  };
  for (const Case& c : cases) {
    Json args = {{"fromCardId", a}, {"toCardId", b}, {"label", c.label}};
    if (c.error.empty()) {
      app.ok("add_card_link", args);
    } else {
      EXPECT_EQ(app.rejected("add_card_link", args), c.error);
    }
    Json link = link_of(app, nb, a, b);
    ASSERT_TRUE(link.is_object());
    EXPECT_EQ(link["label"], c.stored) << c.label.dump();
  }
  // Six successful writes to one pair leave one link.
  EXPECT_EQ(app.ok("list_card_links", {{"notebookId", nb}}).size(), 1u);
  std::vector<std::string> keys;
  Json link = link_of(app, nb, a, b);
  for (const auto& item : link.items()) keys.push_back(item.key());
  // The key order is part of the check. It is not alphabetical, so the reply has to keep the order
  // in which its fields were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"fromCardId", "toCardId", "label"}));

  // The self-link check comes before the label check.
  EXPECT_EQ(app.rejected("add_card_link", {{"fromCardId", a}, {"toCardId", a}, {"label", repeat("x", 90)}}),
            "invalid input: cannot link a card to itself");
  // An unknown target card is caught by the foreign key and reported with the database's own text.
  EXPECT_EQ(app.rejected("add_card_link", {{"fromCardId", a}, {"toCardId", "ghost"}}),
            "database error: FOREIGN KEY constraint failed");
}

TEST(CardLinks, DirectionsNotebooksAndSoftDeletion) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string a = make_card(app, nb, "a");
  std::string b = make_card(app, nb, "b");
  std::string far = make_card(app, other_nb, "far");
  app.ok("add_card_link", {{"fromCardId", a}, {"toCardId", b}, {"label", "ab"}});
  app.ok("add_card_link", {{"fromCardId", b}, {"toCardId", a}});
  // A link may cross notebooks; it then belongs to the list of its from-card's notebook only.
  app.ok("add_card_link", {{"fromCardId", a}, {"toCardId", far}});
  EXPECT_EQ(app.ok("list_card_links", {{"notebookId", nb}}).size(), 3u);
  EXPECT_EQ(app.ok("list_card_links", {{"notebookId", other_nb}}), Json::array());  // listed by the from-card

  app.ok("remove_card_link", {{"fromCardId", b}, {"toCardId", a}});
  app.ok("remove_card_link", {{"fromCardId", b}, {"toCardId", a}});  // a missing link is no failure
  EXPECT_TRUE(link_of(app, nb, b, a).is_null());
  EXPECT_TRUE(link_of(app, nb, a, b).is_object());

  // Deleting either end hides the link without removing it.
  app.ok("delete_card", {{"id", b}});
  EXPECT_TRUE(link_of(app, nb, a, b).is_null());
  app.ok("restore_card", {{"id", b}, {"childIds", Json::array()}});
  // The label returns with no second add_card_link, so the link row outlived the deletion.
  EXPECT_EQ(link_of(app, nb, a, b)["label"], "ab");
}

TEST(Tags, NamesAreTrimmedAndLowerCased) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string card = make_card(app, nb);
  struct Case {
    std::string given;
    std::string stored;
  };
  // The Greek case also begins with a no-break space, so trimming covers more than ASCII blanks.
  // Its last capital sigma becomes the final form while the inner ones become the ordinary one,
  // which a letter-by-letter mapping would miss.
  const std::vector<Case> cases = {
      {"  Physics\t", "physics"},
      {"physics", "physics"},
      {"\u00a0ΟΔΥΣΣΕΥΣ ", "οδυσσευς"},  // full mapping: final sigma
      {"two  spaces", "two  spaces"},   // inner white space is kept
      {"two spaces", "two spaces"},
  };
  std::vector<std::string> ids;
  for (const Case& c : cases) {
    Json tag = app.ok("tag_card", {{"cardId", card}, {"name", c.given}});
    EXPECT_EQ(tag["name"], c.stored) << c.given;
    std::vector<std::string> keys;
    for (const auto& item : tag.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name"}));
    ids.push_back(tag["id"]);
  }
  // The first two names have the same stored form, so they share one tag.
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[3], ids[4]);
  // Five calls with four distinct stored names give four tags.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM tags"), "4");
  // Tagging the card again with a tag it already has adds no second pair.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM card_tags"), "4");

  EXPECT_EQ(app.rejected("tag_card", {{"cardId", card}, {"name", " \t "}}), "invalid input: tag name cannot be empty");
  // An unknown card leaves no new tag behind.
  EXPECT_EQ(app.rejected("tag_card", {{"cardId", "ghost"}, {"name", "orphan"}}),
            "database error: FOREIGN KEY constraint failed");
  // The new tag and its pair are written together, so the failed pair takes the tag with it.
  EXPECT_EQ(scalar(app, "SELECT count(*) FROM tags WHERE name = 'orphan'"), "0");
}

TEST(Tags, PairsFollowNotebooksAndSoftDeletion) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string a = make_card(app, nb, "a");
  std::string b = make_card(app, nb, "b");
  std::string far = make_card(app, other_nb, "far");
  Json zeta = app.ok("tag_card", {{"cardId", a}, {"name", "zeta"}});
  Json alpha = app.ok("tag_card", {{"cardId", b}, {"name", "alpha"}});
  // The same name in another notebook reuses the tag row made above; tags are shared across
  // notebooks and only the pairs differ.
  app.ok("tag_card", {{"cardId", far}, {"name", "zeta"}});

  Json list = app.ok("list_notebook_tags", {{"notebookId", nb}});
  ASSERT_EQ(list.size(), 2u);
  // alpha was added second but is listed first: the order follows the name, not the time of
  // tagging.
  EXPECT_EQ(list[0], (Json{{"cardId", b}, {"tagId", alpha["id"]}, {"name", "alpha"}}));
  EXPECT_EQ(list[1]["name"], "zeta");

  // Untagging in one notebook leaves the other notebook's pair and the tag row.
  app.ok("untag_card", {{"cardId", a}, {"tagId", zeta["id"]}});
  // Removing a pair that is already gone is accepted.
  app.ok("untag_card", {{"cardId", a}, {"tagId", zeta["id"]}});
  EXPECT_EQ(app.ok("list_notebook_tags", {{"notebookId", other_nb}}).size(), 1u);
  // Getting the old id back shows that the tag row was kept. It also restores the pair, so the
  // notebook again has two for the checks below.
  EXPECT_EQ(app.ok("tag_card", {{"cardId", a}, {"name", "Zeta"}})["id"], zeta["id"]);

  app.ok("delete_card", {{"id", b}});
  // What remains is the zeta pair of card a; the pair of the deleted card is hidden, not lost.
  EXPECT_EQ(app.ok("list_notebook_tags", {{"notebookId", nb}}).size(), 1u);
  app.ok("restore_card", {{"id", b}, {"childIds", Json::array()}});
  EXPECT_EQ(app.ok("list_notebook_tags", {{"notebookId", nb}}).size(), 2u);
  // An unknown notebook gives an empty list, not an error.
  EXPECT_EQ(app.ok("list_notebook_tags", {{"notebookId", "unknown"}}), Json::array());
}

}  // namespace
}  // namespace stackmere
