// The notebook commands through the dispatcher: the list with its counts and
// covers, creation and renaming, deletion with cards, membership, and the
// notebook a document opens in.
#include <gtest/gtest.h>

#include <fstream>

#include "base/ids.h"
#include "testing/direct_sql.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;

using testing::count;
using testing::exec;

// A document row without a stored file: enough for membership and covers.
std::string add_document(TestApp& app, const std::string& title, int64_t added_at, const std::string& metadata) {
  // The fresh id also serves as file hash and file name, so that rows with equal titles still
  // differ in those columns.
  std::string id = new_uuid_v7();
  // The metadata argument is spliced in as raw SQL, so callers pass a complete literal: NULL, a
  // quoted string, a blob or a number. The title is put between quotes here and must not contain
  // one itself.
  exec(app, "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at, metadata) VALUES ('" + id +
                "', 'pdf', '" + title + "', '" + id + "', '" + id + ".pdf', " + std::to_string(added_at) + ", " +
                metadata + ")");
  return id;
}

// Column values for add_card. The defaults describe a live card that is due, since a due time of 0
// lies far in the past. deleted_at is SQL text, either NULL for a live card or a number for a
// soft-deleted one.
struct CardColumns {
  const char* deleted_at = "NULL";
  int64_t due = 0;
  int suspended = 0;
};

// Writes the card and its review state together, because the due count depends on the due time and
// suspended flag held in the second table. The card names no document.
std::string add_card(TestApp& app, const std::string& notebook, CardColumns row = {}) {
  std::string id = new_uuid_v7();
  exec(app, "INSERT INTO cards (id, notebook_id, created_at, modified_at, deleted_at) VALUES ('" + id + "', '" +
                notebook + "', 1, 1, " + row.deleted_at + ")");
  exec(app, "INSERT INTO review_states (card_id, due, suspended) VALUES ('" + id + "', " + std::to_string(row.due) +
                ", " + std::to_string(row.suspended) + ")");
  return id;
}

// Answers JSON null when no item has the id, so a test can check that a notebook is absent from
// the list as well as read its fields.
Json find_by_id(const Json& list, const std::string& id) {
  for (const Json& item : list)
    if (item["id"] == id) return item;
  return nullptr;
}

TEST(Notebooks, CreateTrimsAndRenameNeedsAnExistingId) {
  TestApp app;
  struct Case {
    const char* given;
    const char* stored;
  };
  // The titles cover an ideographic space and no-break spaces beside plain ones, so trimming only
  // ASCII blanks would fail. The second case shows that a title may end up empty.
  const Case cases[] = {{"  Physics \u3000", "Physics"}, {" \u00a0 ", ""}, {"Zoology", "Zoology"}};
  for (const Case& c : cases) {
    Json nb = app.ok("create_notebook", {{"title", c.given}});
    EXPECT_EQ(nb["title"], c.stored);
    EXPECT_EQ(nb["createdAt"], nb["modifiedAt"]);
    // Comparing the whole record also catches a field that is added or dropped. The id and times
    // cannot be known beforehand, so they are copied from the reply itself.
    EXPECT_EQ(nb, Json({{"id", nb["id"]}, {"title", c.stored}, {"createdAt", nb["createdAt"]},
                        {"modifiedAt", nb["modifiedAt"]}, {"cardCount", 0}, {"dueCount", 0},
                        {"documentCount", 0}, {"coverPaths", Json::array()}, {"autoDocumentId", nullptr}}));
  }
  Json nb = app.ok("create_notebook", {{"title", "Old"}});
  // Ages every notebook, including the three from the loop, so that only the rename can give a
  // newer time. Without this, rows made within the same millisecond could tie for first place.
  exec(app, "UPDATE notebooks SET modified_at = 1");
  EXPECT_EQ(app.ok("rename_notebook", {{"id", nb["id"]}, {"title", " New "}}), Json(nullptr));
  Json listed = app.ok("list_notebooks");
  EXPECT_EQ(listed[0]["id"], nb["id"]);  // the rename moved it to the top
  EXPECT_EQ(listed[0]["title"], "New");
  EXPECT_EQ(app.rejected("rename_notebook", {{"id", "nope"}, {"title", "x"}}), "not found: notebook nope");
}

TEST(Notebooks, ListCountsLiveCardsDueStatesAndDocuments) {
  TestApp app;
  std::string nb = app.ok("create_notebook", {{"title", "Counts"}})["id"];
  // The due times are set around this reading: one millisecond before it is already due, and an
  // hour after it stays in the future while the test runs.
  int64_t now = now_millis();
  add_card(app, nb, {"NULL", 0, 0});                   // live, due: counts twice
  add_card(app, nb, {"NULL", now - 1, 0});             // live, due a moment ago
  add_card(app, nb, {"NULL", 0, 1});                   // suspended: card only
  add_card(app, nb, {"NULL", now + 3600000, 0});       // due later: card only
  add_card(app, nb, {"12", 0, 0});                     // soft-deleted: never
  std::string doc = add_document(app, "D", 1, "NULL");
  app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", doc}});
  app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", doc}});  // twice is fine
  Json listed = find_by_id(app.ok("list_notebooks"), nb);
  // Four of the five cards are live. Of those, the suspended one and the one due in an hour drop
  // out of the due count, which leaves 2.
  EXPECT_EQ(listed["cardCount"], 4);
  EXPECT_EQ(listed["dueCount"], 2);
  EXPECT_EQ(listed["documentCount"], 1);
  EXPECT_EQ(count(app, "SELECT count(*) FROM notebook_documents"), 1);
}

TEST(Notebooks, CoversOfOldestFourDocumentsAndDamagedMetadata) {
  TestApp app;
  std::string nb = app.ok("create_notebook", {{"title", "Covers"}})["id"];
  // Damaged or coverless metadata first (oldest), then five real covers.
  const char* unusable[] = {"NULL", "'not json'", "'{\"cover\":5}'", "'[]'", "'{\"other\":\"x\"}'", "'{broken'",
                            "x'00ff'", "3"};
  // The eight unusable documents get added times 1 to 8 and the good ones 96 to 100. The oldest
  // four documents overall therefore have no cover, and the list must pass over them to find four
  // usable ones.
  int64_t added = 1;
  // The values include SQL NULL, broken JSON, JSON of the wrong shape, a blob and a plain number.
  // None may make the list fail.
  for (const char* metadata : unusable) {
    std::string doc = add_document(app, "bad", added++, metadata);
    app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", doc}});
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    std::string name = "cover" + std::to_string(i) + ".png";
    // Inserted newest first, so only the added time orders them.
    std::string doc = add_document(app, "good", 100 - i, "'{\"cover\":\"" + name + "\"}'");
    app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", doc}});
    // Cover 0 has added time 100, the newest of the five, and falls outside the limit of four.
    // Inserting at the front turns the rest into oldest first: cover4 (96), cover3, cover2, cover1
    // (99).
    if (i > 0) expected.insert(expected.begin(), (app.data_dir() / "covers" / name).string());
  }
  Json listed = find_by_id(app.ok("list_notebooks"), nb);
  ASSERT_TRUE(listed.is_object());
  EXPECT_EQ(listed["coverPaths"], Json(expected));
  // The count takes in all 8 + 5 attached documents, with or without a usable cover.
  EXPECT_EQ(listed["documentCount"], 13);
}

TEST(Notebooks, AutomaticNotebookListedOnlyWithLiveCards) {
  TestApp app;
  std::string doc = add_document(app, "Book Title", 1, "NULL");
  Json auto_nb = app.ok("resolve_document_notebook", {{"documentId", doc}});
  EXPECT_EQ(auto_nb["title"], "Book Title");
  EXPECT_EQ(auto_nb["autoDocumentId"], doc);
  // The automatic notebook already holds its document, but without a live card it stays out of the
  // list.
  EXPECT_TRUE(find_by_id(app.ok("list_notebooks"), auto_nb["id"]).is_null());
  std::string card = add_card(app, auto_nb["id"]);
  EXPECT_EQ(find_by_id(app.ok("list_notebooks"), auto_nb["id"])["cardCount"], 1);
  // Soft-deleting its only card hides the notebook again, so listing follows the present live
  // cards and not whether it ever had one.
  exec(app, "UPDATE cards SET deleted_at = 5 WHERE id = '" + card + "'");
  EXPECT_TRUE(find_by_id(app.ok("list_notebooks"), auto_nb["id"]).is_null());
}

TEST(Notebooks, ResolveCreatesTheAutomaticNotebookOnceAndPrefersTheLastOne) {
  TestApp app;
  std::string doc = add_document(app, "Reader", 1, "NULL");
  EXPECT_EQ(app.rejected("resolve_document_notebook", {{"documentId", "ghost"}}), "not found: document ghost");
  // The rejected call must not leave a notebook behind for a document that does not exist.
  EXPECT_EQ(count(app, "SELECT count(*) FROM notebooks"), 0);

  Json first = app.ok("resolve_document_notebook", {{"documentId", doc}});
  Json second = app.ok("resolve_document_notebook", {{"documentId", doc}});
  EXPECT_EQ(first["id"], second["id"]);
  EXPECT_EQ(count(app, "SELECT count(*) FROM notebooks"), 1);
  // The automatic notebook is created together with its membership row, and the second resolve
  // adds neither again.
  EXPECT_EQ(count(app, "SELECT count(*) FROM notebook_documents"), 1);

  std::string other = app.ok("create_notebook", {{"title", "Course"}})["id"];
  add_card(app, other);
  app.ok("attach_document_to_notebook", {{"notebookId", other}, {"documentId", doc}});
  // Marking the document as opened in the other notebook is what makes resolve prefer it over the
  // automatic one.
  app.ok("mark_document_opened", {{"id", doc}, {"notebookId", other}});
  Json last = app.ok("resolve_document_notebook", {{"documentId", doc}});
  EXPECT_EQ(last["id"], other);
  EXPECT_EQ(last["cardCount"], 1);
  // This reply gives a document count of 0 although the document was attached above, while its
  // card count is filled in. The count that includes attached documents is the one list_notebooks
  // gives.
  EXPECT_EQ(last["documentCount"], 0);

  app.ok("detach_document_from_notebook", {{"notebookId", other}, {"documentId", doc}});
  // Once detached, the last opened notebook no longer qualifies, and resolve falls back to the
  // existing automatic notebook without making a new one.
  EXPECT_EQ(app.ok("resolve_document_notebook", {{"documentId", doc}})["id"], first["id"]);
}

TEST(Notebooks, MembershipErrors) {
  TestApp app;
  std::string doc = add_document(app, "M", 1, "NULL");
  // Resolving first gives the document its automatic notebook, which the first case needs and
  // which accounts for the single membership row expected at the end.
  std::string own = app.ok("resolve_document_notebook", {{"documentId", doc}})["id"];
  std::string nb = app.ok("create_notebook", {{"title", "N"}})["id"];
  struct Case {
    const char* command;
    std::string notebook, document, text;
  };
  // Detaching gives the same kind of message whether the notebook is unknown or merely lacks the
  // document. Attaching has no such wording: its errors carry SQLite's own foreign key text.
  const Case cases[] = {
      {"detach_document_from_notebook", own, doc,
       "invalid input: this notebook belongs to the document and cannot release it"},
      {"detach_document_from_notebook", nb, doc, "not found: document " + doc + " in notebook " + nb},
      {"detach_document_from_notebook", "ghost", doc, "not found: document " + doc + " in notebook ghost"},
      {"attach_document_to_notebook", nb, "ghost", "database error: FOREIGN KEY constraint failed"},
      {"attach_document_to_notebook", "ghost", doc, "database error: FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app.rejected(c.command, {{"notebookId", c.notebook}, {"documentId", c.document}}), c.text);
  }
  // Only the automatic membership remains, so no rejected call added or removed a row.
  EXPECT_EQ(count(app, "SELECT count(*) FROM notebook_documents"), 1);
  EXPECT_EQ(app.ok("list_notebook_documents", {{"notebookId", "ghost"}}), Json::array());
}

TEST(Notebooks, NotebookDocumentsCountOnlyThisNotebooksCards) {
  TestApp app;
  std::string nb = app.ok("create_notebook", {{"title", "A"}})["id"];
  std::string elsewhere = app.ok("create_notebook", {{"title", "B"}})["id"];
  std::string newer = add_document(app, "newer", 20, "NULL");
  std::string older = add_document(app, "older", 10, "NULL");
  // The newer document is created and attached first, so insertion order would give the opposite
  // of the order expected below, where the earlier added time leads.
  for (const std::string& doc : {newer, older})
    app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", doc}});
  // Of the three cards on the older document, c2 is soft-deleted and c3 lies in the other
  // notebook, which leaves c1 and a count of 1. None has a review state, so the count must not
  // rely on one.
  exec(app, "INSERT INTO cards (id, notebook_id, document_id, created_at, modified_at, deleted_at) VALUES "
            "('c1', '" + nb + "', '" + older + "', 1, 1, NULL), ('c2', '" + nb + "', '" + older +
                "', 1, 1, 3), ('c3', '" + elsewhere + "', '" + older + "', 1, 1, NULL)");
  Json docs = app.ok("list_notebook_documents", {{"notebookId", nb}});
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0]["id"], older);
  EXPECT_EQ(docs[0]["cardCount"], 1);
  EXPECT_EQ(docs[1]["cardCount"], 0);
}

TEST(Notebooks, DeleteRemovesCardsAndWhatTheyOwnButKeepsDocuments) {
  TestApp app;
  std::string nb = app.ok("create_notebook", {{"title", "Doomed"}})["id"];
  std::string keep = app.ok("create_notebook", {{"title", "Kept"}})["id"];
  std::string doc = add_document(app, "D", 1, "NULL");
  app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", doc}});
  std::string live = add_card(app, nb);
  // A soft-deleted card still has its row, and deleting the notebook must remove that too.
  std::string dead = add_card(app, nb, {"4", 0, 0});
  std::string other = add_card(app, keep);
  exec(app, "INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES ('l1', '" + live + "', 3, 1)");
  exec(app, "INSERT INTO tags (id, name) VALUES ('t1', 'tag')");
  exec(app, "INSERT INTO card_tags (card_id, tag_id) VALUES ('" + dead + "', 't1')");
  // Links run both ways between a doomed card and a kept one, so the delete has to clear them by
  // either end.
  exec(app, "INSERT INTO card_links (from_card_id, to_card_id) VALUES ('" + other + "', '" + live + "'), ('" + live +
                "', '" + other + "')");
  exec(app, "INSERT INTO chat_threads (id, notebook_id, title, scope, created_at, modified_at) VALUES ('th', '" + nb +
                "', 't', 'notebook', 1, 1)");
  exec(app, "INSERT INTO chat_messages (id, thread_id, role, content, created_at) VALUES ('m', 'th', 'user', 'q', 1)");
  // The document outlives the notebook, so this reference has to be set to null and not take the
  // document with it.
  exec(app, "UPDATE documents SET last_notebook_id = '" + nb + "'");

  // Makes one doomed card the parent of another, so the delete also has to cope with cards that
  // refer to each other.
  exec(app, "UPDATE cards SET parent_card_id = '" + live + "' WHERE id = '" + dead + "'");
  const std::string schema = "SELECT count(*) FROM sqlite_master WHERE type = 'index'";
  // Counted before the delete so that any index left over from it shows as a difference.
  const int64_t indexes = count(app, schema);

  EXPECT_EQ(app.ok("delete_notebook", {{"id", nb}}), Json(nullptr));
  EXPECT_EQ(count(app, schema), indexes);  // the delete's own indexes went with its transaction
  // What stays is the kept notebook with its one card and review state, the tag itself, and the
  // document with its last notebook cleared. Rows owned by the deleted cards or threads are gone.
  const std::pair<const char*, int64_t> checks[] = {
      {"SELECT count(*) FROM notebooks", 1},          {"SELECT count(*) FROM cards", 1},
      {"SELECT count(*) FROM review_states", 1},      {"SELECT count(*) FROM review_logs", 0},
      {"SELECT count(*) FROM card_tags", 0},          {"SELECT count(*) FROM tags", 1},
      {"SELECT count(*) FROM card_links", 0},         {"SELECT count(*) FROM notebook_documents", 0},
      {"SELECT count(*) FROM chat_threads", 0},       {"SELECT count(*) FROM chat_messages", 0},
      {"SELECT count(*) FROM documents WHERE last_notebook_id IS NULL", 1},
  };
  for (const auto& [sql, expected] : checks) EXPECT_EQ(count(app, sql), expected) << sql;
  EXPECT_EQ(app.rejected("delete_notebook", {{"id", nb}}), "not found: notebook " + nb);
  // A delete rejected for an unknown id must leave no index behind either.
  EXPECT_EQ(count(app, schema), indexes);
}

}  // namespace
}  // namespace stackmere
