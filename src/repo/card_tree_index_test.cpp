// The card tree index against the cards table it mirrors: the same rows after
// every kind of write, the same sort orders and lifted children as the plain
// queries over `cards`, rollbacks, and the single-card writes reading no
// table whole.
#include "repo/card_tree_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "db/database.h"
#include "repo/card_links.h"
#include "repo/card_tree.h"
#include "repo/cards.h"
#include "repo/groups.h"
#include "repo/notebooks.h"
#include "testing/commit_elsewhere.h"
#include "testing/statement_steps.h"
#include "testing/temp_dir.h"

namespace stackmere::repo {
namespace {

// Checks that the temporary card tree index stays equal to the cards table, and that the writes
// reading it give what a plain query over cards would give. Each test builds a fresh library in a
// temporary directory, adds rows through raw SQL or repository calls, and then compares index and
// table or result and plain query. Member order matters: the connection opens a file inside the
// directory, and both notebooks are inserted through that connection, so dir, conn and the
// notebooks must be initialised in this order. The index does not exist until a first excerpt,
// soft deletion or explicit ensure_card_tree_index call, and a comparison before that fails.
struct Library {
  testing::TempDir dir{"stackmere-card-tree-index"};
  db::Connection conn = db::open_database(dir.path() / "stackmere.db").value();
  std::string notebook = add_notebook("N");
  std::string other_notebook = add_notebook("O");

  // The id is spliced into the SQL text, so it must not contain a single quote; the same holds for
  // the ids given to add_card.
  std::string add_notebook(const std::string& id) {
    run("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('" + id + "', 't', 1, 1)");
    return id;
  }
  void run(const std::string& sql) {
    Status status = conn.exec(sql);
    // ASSERT_TRUE returns from run only, which is why run is void. The calling test carries on
    // after a failed statement, with the failure recorded.
    ASSERT_TRUE(status.ok()) << sql << ": " << status.error().message();
  }
  // A card row written straight, as an older program or a restored backup
  // may have left it.
  std::string add_card(const std::string& id, const std::string& notebook_id, const std::string& parent,
                       double sort_order, bool deleted) {
    // An empty parent is written as NULL, making the card a root. The deletion time 7 is
    // arbitrary: the index keeps only whether deleted_at is set. std::to_string prints six
    // decimals, so a value such as -7.25 arrives intact, while finer fractions would be rounded.
    run("INSERT INTO cards (id, notebook_id, parent_card_id, sort_order, created_at, modified_at, deleted_at) "
        "VALUES ('" + id + "', '" + notebook_id + "', " + (parent.empty() ? "NULL" : "'" + parent + "'") + ", " +
        std::to_string(sort_order) + ", 1, 1, " + (deleted ? "7" : "NULL") + ")");
    return id;
  }
  std::string excerpt(const std::string& notebook_id) {
    NewExcerpt input;
    input.notebook_id = notebook_id;
    input.excerpt_text = "text";
    input.color = "yellow";
    Result<Card> card = insert_excerpt_card(conn, input);
    EXPECT_TRUE(card.ok()) << card.error().message();
    // A failed insert yields an empty id, which a caller can test for, after the failure has
    // already been recorded above.
    return card.ok() ? card.value().id : "";
  }
  double sort_order_of(const std::string& id) {
    auto stmt = conn.prepare("SELECT sort_order FROM cards WHERE id = ?1");
    stmt->bind(1, id);
    EXPECT_TRUE(stmt->step_row().ok());
    return stmt->get_double(0);
  }
  // Each card's parent, as text ("-" for none).
  std::set<std::pair<std::string, std::string>> parents() {
    // Edges are held as (child, parent) pairs in a set, so two snapshots compare equal whatever
    // order the rows are read in.
    std::set<std::pair<std::string, std::string>> out;
    auto stmt = conn.prepare("SELECT id, coalesce(parent_card_id, '-') FROM cards");
    while (stmt->step().value()) out.insert({stmt->get_text(0), stmt->get_text(1)});
    return out;
  }
  // Rows in one of the two and not in the other, both ways; 0 when equal.
  int64_t index_differences() {
    // Each EXCEPT sits in its own subquery because SQLite groups compound operators from left to
    // right; without that, the last EXCEPT would also subtract from the first half. EXCEPT treats
    // two NULLs as equal, so roots match. A card whose sort order is 3 in one table and 2 in the
    // other counts twice, once from each side.
    auto stmt = conn.prepare(
        "SELECT count(*) FROM ("
        "SELECT * FROM (SELECT id, notebook_id, parent_card_id, sort_order, deleted_at IS NOT NULL FROM cards "
        "EXCEPT SELECT id, notebook_id, parent_card_id, sort_order, deleted FROM temp.card_tree_index) "
        "UNION ALL "
        "SELECT * FROM (SELECT id, notebook_id, parent_card_id, sort_order, deleted FROM temp.card_tree_index "
        "EXCEPT SELECT id, notebook_id, parent_card_id, sort_order, deleted_at IS NOT NULL FROM cards))");
    EXPECT_TRUE(stmt.ok()) << stmt.error().message();
    // Preparing fails when the index table does not exist. -1 then keeps a missing index from
    // passing as an equal one.
    if (!stmt.ok()) return -1;
    EXPECT_TRUE(stmt->step_row().ok());
    return stmt->get_int(0);
  }
  // The plain query the new excerpt's sort order stands for.
  double next_root_order(const std::string& notebook_id, bool live_only) {
    // max over no rows is NULL, and so is NULL + 1, so coalesce gives an empty notebook 0. With a
    // live root at 3 and a deleted one at 12, the result is 13 over all roots and 4 over live
    // ones.
    auto stmt = conn.prepare(std::string("SELECT coalesce(max(sort_order) + 1, 0) FROM cards "
                                         "WHERE notebook_id = ?1 AND parent_card_id IS NULL") +
                             (live_only ? " AND deleted_at IS NULL" : ""));
    stmt->bind(1, notebook_id);
    EXPECT_TRUE(stmt->step_row().ok());
    return stmt->get_double(0);
  }
};

TEST(CardTreeIndex, HoldsWhatTheCardsTableHoldsAfterEveryKindOfWrite) {
  Library lib;
  // These two rows exist before the index does, so they reach it through the initial copy, not
  // through a trigger. One is deleted, to cover both values of the flag.
  lib.add_card("a", lib.notebook, "", 1, false);
  lib.add_card("b", lib.notebook, "a", 2, true);
  // ensure_card_tree_index needs an open transaction, so the test opens one itself; the repository
  // writes further down open their own.
  lib.run("BEGIN");
  ASSERT_TRUE(ensure_card_tree_index(lib.conn).ok());
  ASSERT_TRUE(ensure_card_tree_index(lib.conn).ok());  // a second call keeps the one built
  lib.run("COMMIT");
  EXPECT_EQ(lib.index_differences(), 0);

  // The steps share one library and each starts from the rows the last one left, so their order
  // matters. By the restore, c is in notebook O and b in N, so c is not re-attached and only b's
  // deleted flag changes. The soft deletion of a then lifts c, still its child, to the root level.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"insert", [&] { lib.add_card("c", lib.notebook, "a", 3, false); }},
      {"excerpt", [&] { lib.excerpt(lib.notebook); }},
      {"sort order", [&] { lib.run("UPDATE cards SET sort_order = 9.5 WHERE id = 'c'"); }},
      {"parent", [&] { lib.run("UPDATE cards SET parent_card_id = NULL WHERE id = 'b'"); }},
      {"notebook", [&] { lib.run("UPDATE cards SET notebook_id = 'O' WHERE id = 'c'"); }},
      {"restore", [&] { ASSERT_TRUE(undelete_card(lib.conn, "b", {"c"}).ok()); }},
      {"soft delete", [&] { ASSERT_TRUE(soft_delete_card(lib.conn, "a").ok()); }},
      {"replace", [&] {
         // The second insert replaces d while its copy is already in the index. The replaced row
         // fires no delete trigger, so the insert trigger has to overwrite the copy with notebook
         // N and sort order 5.
         lib.run("INSERT OR REPLACE INTO cards (id, notebook_id, sort_order, created_at, modified_at) "
                 "VALUES ('d', 'O', 4, 1, 1)");
         lib.run("INSERT OR REPLACE INTO cards (id, notebook_id, sort_order, created_at, modified_at) "
                 "VALUES ('d', 'N', 5, 1, 1)");
       }},
      {"row delete", [&] { lib.run("DELETE FROM cards WHERE id = 'c'"); }},
      {"text sort order", [&] { lib.run("UPDATE cards SET sort_order = 'x' WHERE id = 'd'"); }},
      {"notebook purge", [&] { ASSERT_TRUE(purge_notebook(lib.conn, lib.notebook).ok()); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    // Compared after every step, not once at the end, so a failure names the write that made the
    // two drift apart and a later step cannot hide it.
    EXPECT_EQ(lib.index_differences(), 0) << "after " << name;
  }
}

TEST(CardTreeIndex, RollbacksTakeTheirChangesToTheIndexWithThem) {
  Library lib;
  lib.add_card("a", lib.notebook, "", 1, false);
  // Built inside a transaction rolled back: gone with it, built again later.
  lib.run("BEGIN");
  // The table and its triggers are created inside this open transaction, so the rollback below
  // removes them too.
  ASSERT_TRUE(ensure_card_tree_index(lib.conn).ok());
  lib.run("ROLLBACK");
  // The table name is resolved when the statement is prepared, so a failed prepare shows that the
  // table itself is gone and not merely empty.
  EXPECT_FALSE(lib.conn.prepare("SELECT 1 FROM temp.card_tree_index").ok());
  EXPECT_FALSE(lib.excerpt(lib.notebook).empty());
  EXPECT_EQ(lib.index_differences(), 0);
  // A write rolled back after the index stands.
  lib.run("BEGIN; UPDATE cards SET parent_card_id = NULL, sort_order = 40 WHERE id = 'a'; "
          "INSERT INTO cards (id, notebook_id, sort_order, created_at, modified_at) VALUES ('z', 'N', 50, 1, 1); "
          "ROLLBACK");
  // Had the trigger writes outlived the rollback, this would be 3: two for card a, at 1 in cards
  // and 40 in the index, and one for z, present only in the index.
  EXPECT_EQ(lib.index_differences(), 0);
  NewExcerpt orphan;
  orphan.notebook_id = "no such notebook";
  orphan.color = "yellow";
  // Here the rollback comes from a repository call that fails on its own, with no ROLLBACK issued
  // by the test.
  EXPECT_FALSE(insert_excerpt_card(lib.conn, orphan).ok());
  EXPECT_EQ(lib.index_differences(), 0);
}

TEST(CardTreeIndex, NewRootsSortAfterTheSameRootsAsThePlainQuery) {
  struct Row {
    const char* id;
    bool in_other_notebook;
    const char* parent;
    double sort_order;
    bool deleted;
  };
  // The first row, where there is one, must be r1: the group below takes r1 as its member, and
  // rows[0] decides whether that can succeed.
  struct Case {
    const char* name;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"empty notebook", {}},
      {"live roots", {{"r1", false, "", 3, false}, {"r2", false, "", 8, false}}},
      {"deleted root highest", {{"r1", false, "", 3, false}, {"r2", false, "", 12, true}}},
      {"only deleted roots", {{"r1", false, "", 4, true}, {"r2", false, "", 2, true}}},
      {"child highest", {{"r1", false, "", 3, false}, {"c1", false, "r1", 30, false}, {"c2", false, "r1", 31, true}}},
      {"other notebook highest", {{"r1", false, "", -2, false}, {"o1", true, "", 99, false}}},
      {"negative and fractional", {{"r1", false, "", -7.25, false}, {"r2", false, "", -7.5, true}}},
  };
  for (const Case& c : cases) {
    Library lib;
    for (const Row& r : c.rows) {
      lib.add_card(r.id, r.in_other_notebook ? lib.other_notebook : lib.notebook, r.parent, r.sort_order, r.deleted);
    }
    // Read before the excerpt is made, since the excerpt is itself a root and would raise the
    // maximum. In "child highest" this is 4, from the root at 3; the children at 30 and 31 do not
    // count.
    const double all_roots = lib.next_root_order(lib.notebook, /*live_only=*/false);
    EXPECT_EQ(lib.sort_order_of(lib.excerpt(lib.notebook)), all_roots) << c.name;

    // Read after the excerpt, which by now is a live root. In "deleted root highest" the excerpt
    // went to 13, so the group is expected at 14.
    const double live_roots = lib.next_root_order(lib.notebook, /*live_only=*/true);
    Result<Card> group = insert_card_group(lib.conn, lib.notebook, "G", 0, 0, {{"r1", std::nullopt, 0}});
    // The empty check comes first because rows[0] does not exist in the empty notebook case, where
    // r1 is unknown rather than deleted.
    if (c.rows.empty() || c.rows[0].deleted) {
      EXPECT_FALSE(group.ok()) << c.name;  // its one member must be a live card
      continue;
    }
    ASSERT_TRUE(group.ok()) << c.name << ": " << group.error().message();
    EXPECT_EQ(group.value().sort_order, live_roots) << c.name;
  }
}

TEST(CardTreeIndex, DeletingACardLiftsTheSameChildrenAsThePlainQuery) {
  Library lib;
  lib.add_card("top", lib.notebook, "", 1, false);
  lib.add_card("doomed", lib.notebook, "top", 2, false);
  lib.add_card("live", lib.notebook, "doomed", 3, false);
  lib.add_card("trashed", lib.notebook, "doomed", 4, true);
  lib.add_card("grandchild", lib.notebook, "live", 5, false);
  lib.add_card("elsewhere", lib.other_notebook, "", 6, false);
  lib.add_card("stranger", lib.notebook, "doomed", 7, true);  // a second deleted child

  // Taken before the deletion and then edited by hand into the expected outcome, using only the
  // cards table and never the index.
  auto expected = lib.parents();
  {
    auto children = lib.conn.prepare("SELECT id FROM cards WHERE parent_card_id = 'doomed'");
    int lifted = 0;
    while (children->step().value()) {
      const std::string id = children->get_text(0);
      expected.erase({id, "doomed"});
      expected.insert({id, "top"});
      ++lifted;
    }
    // Guards the setup: the three are live, trashed and stranger, so two deleted children take
    // part and the comparison below cannot pass on an empty lift.
    ASSERT_EQ(lifted, 3);
  }
  ASSERT_TRUE(soft_delete_card(lib.conn, "doomed").ok());
  // Comparing every edge also catches cards that should have stayed put: grandchild remains under
  // live, and doomed keeps top as its parent although it is now deleted.
  EXPECT_EQ(lib.parents(), expected);
  EXPECT_EQ(lib.index_differences(), 0);

  // A root's children become roots.
  ASSERT_TRUE(soft_delete_card(lib.conn, "top").ok());
  // doomed still hangs under top, so it is lifted along with the three children it handed up
  // earlier. grandchild stays under live, and elsewhere is left out by the notebook filter.
  auto roots = lib.conn.prepare("SELECT count(*) FROM cards WHERE parent_card_id IS NULL AND notebook_id = 'N'");
  ASSERT_TRUE(roots->step_row().ok());
  EXPECT_EQ(roots->get_int(0), 5);  // top, doomed, live, trashed, stranger
}

using testing::Steps;
using testing::take_steps;

// The same single-card writes on a library of `cards` cards (roots and
// chains, a quarter deleted), with the steps each took.
std::vector<std::pair<std::string, Steps>> single_card_write_steps(int cards) {
  Library lib;
  for (int i = 0; i < cards; ++i) {
    // Chains are at most three cards long, such as k3, k4, k5, whatever the library size, so walks
    // up the tree cost the same in a small and a large one. Cards k3, k7, k11 and so on are
    // deleted, which leaves k0, k1, k4, k5 and k6, used below, live.
    lib.add_card("k" + std::to_string(i), lib.notebook, i % 3 == 0 || i < 2 ? "" : "k" + std::to_string(i - 1), i,
                 i % 4 == 3);
  }
  // The index reads the table whole once per connection.
  const std::string fresh = lib.excerpt(lib.notebook);
  // The result is dropped so that filling the library and building the index are not charged to
  // the first measured write.
  take_steps(lib.conn);

  auto status_of = [](const Result<Card>& card) { return card.ok() ? Status{} : Status(card.error()); };
  // The order is part of the setup: restore needs the k4 that soft delete just removed, and hands
  // it back k5, which had moved up to k3. Move and update both work on the excerpt made before
  // measuring began.
  const std::vector<std::pair<std::string, std::function<Status()>>> writes = {
      {"create excerpt", [&] { return status_of(load_card(lib.conn, lib.excerpt(lib.notebook))); }},
      {"soft delete", [&] { return soft_delete_card(lib.conn, "k4"); }},
      {"restore", [&] { return undelete_card(lib.conn, "k4", {"k5"}); }},
      {"move", [&] { return move_card(lib.conn, fresh, "k0", 3, ValuePair{1, 2}); }},
      {"update",
       [&] {
         CardPatch patch;
         patch.note_md = "note";
         return status_of(patch_card(lib.conn, fresh, patch));
       }},
      {"link", [&] { return upsert_card_link(lib.conn, "k0", "k1", std::string("see")); }},
      {"create group",
       [&] { return status_of(insert_card_group(lib.conn, lib.notebook, "G", 0, 0, {{"k6", std::nullopt, 0}})); }},
  };
  std::vector<std::pair<std::string, Steps>> out;
  for (const auto& [name, write] : writes) {
    Status status = write();
    EXPECT_TRUE(status.ok()) << name << ": " << status.error().message();
    out.push_back({name, take_steps(lib.conn)});
  }
  return out;
}

TEST(CardTreeIndex, SingleCardWritesTakeAsManyStepsInALargeLibraryAsInASmallOne) {
  const auto small = single_card_write_steps(40);
  const auto large = single_card_write_steps(400);
  ASSERT_EQ(small.size(), large.size());
  for (size_t i = 0; i < small.size(); ++i) {
    EXPECT_EQ(large[i].second.full_scan, 0) << large[i].first;
    // Compared for equality, without a margin, so a cost that grows even slightly with the tenfold
    // library fails.
    EXPECT_EQ(large[i].second.vm, small[i].second.vm) << large[i].first;
  }
}

// A second process on the same library commits around this connection's
// triggers; the next write that reads the index must see what it wrote.
TEST(CardTreeIndex, ACommitThroughAnotherConnectionIsSeenByTheNextWrite) {
  Library lib;
  lib.excerpt(lib.notebook);  // builds the index
  {
    // The index triggers are temporary and belong to lib.conn, so inserts made through this
    // connection do not fire them. It is closed at the end of the block, before the next write
    // starts.
    db::Connection other = db::open_database(lib.dir.path() / "stackmere.db").value();
    ASSERT_TRUE(other
                    .exec("INSERT INTO cards (id, notebook_id, parent_card_id, sort_order, created_at, modified_at) "
                          "VALUES ('P', 'N', NULL, 50, 1, 1), ('C', 'N', 'P', 1, 1, 1)")
                    .ok());
  }
  // A stale index would list no child for P: the deletion would still succeed, but C would stay
  // under the deleted card.
  ASSERT_TRUE(soft_delete_card(lib.conn, "P").ok());
  EXPECT_TRUE(lib.parents().count({"C", "-"})) << "the other connection's child was not handed up";
  EXPECT_EQ(lib.index_differences(), 0);
  // A root written elsewhere counts for the next excerpt's place too.
  {
    db::Connection other = db::open_database(lib.dir.path() / "stackmere.db").value();
    ASSERT_TRUE(other
                    .exec("INSERT INTO cards (id, notebook_id, parent_card_id, sort_order, created_at, modified_at) "
                          "VALUES ('R', 'N', NULL, 900, 1, 1)")
                    .ok());
  }
  // The expected place is 901. An index without R would give 51, one after P, which still counts
  // at 50 although it is deleted.
  EXPECT_GT(lib.sort_order_of(lib.excerpt(lib.notebook)), 900);
}

// The commit lands after the index was last checked and before the write
// that reads it, which must still see it.
TEST(CardTreeIndex, ACommitThroughAnotherConnectionAsAWriteBeginsIsSeenByThatWrite) {
  Library lib;
  lib.excerpt(lib.notebook);  // builds the index
  {
    // soft_delete_card begins its transaction before it calls ensure_card_tree_index, so a commit
    // landing at BEGIN still precedes the check made inside the transaction. P exists only through
    // that commit, so the deletion depends on seeing it.
    testing::CommitElsewhereAt other(lib.conn, lib.dir.path() / "stackmere.db", "BEGIN",
                            "INSERT INTO cards (id, notebook_id, parent_card_id, sort_order, created_at, modified_at) "
                            "VALUES ('P', 'N', NULL, 50, 1, 1), ('C', 'N', 'P', 1, 1, 1)");
    ASSERT_TRUE(soft_delete_card(lib.conn, "P").ok());
    // Confirms that the other commit really took place, so the checks below are about the intended
    // interleaving.
    ASSERT_TRUE(other.committed());
  }
  EXPECT_TRUE(lib.parents().count({"C", "-"})) << "the other connection's child was not handed up";
  EXPECT_EQ(lib.index_differences(), 0);
  {
    testing::CommitElsewhereAt other(lib.conn, lib.dir.path() / "stackmere.db", "BEGIN",
                            "INSERT INTO cards (id, notebook_id, parent_card_id, sort_order, created_at, modified_at) "
                            "VALUES ('R', 'N', NULL, 900, 1, 1)");
    // The id is kept so that the commit can be confirmed before the excerpt's place is judged.
    const std::string excerpt = lib.excerpt(lib.notebook);
    ASSERT_TRUE(other.committed());
    EXPECT_GT(lib.sort_order_of(excerpt), 900);
  }
  EXPECT_EQ(lib.index_differences(), 0);
}

}  // namespace
}  // namespace stackmere::repo
