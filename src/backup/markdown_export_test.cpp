/*
 * Checks the Markdown export at three depths. The renderer is called directly on hand-made cards
 * and its text compared byte for byte. The command then runs through a whole test app, against
 * real files. Last, a forked child process dies at a chosen export step, the leftovers are
 * cleared, and the chosen folder must equal the snapshot taken before the child ran. The later
 * tests write beside the data directory, since the export refuses a destination inside it.
 */
#include "backup/markdown_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "testing/raw_zip.h"
#include "testing/test_app.h"
#include "testing/tree_snapshot.h"

namespace stackmere::backup {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

// The optional arguments let a case tell an absent text (nullopt) from an empty one (""), which
// the outline treats differently. Fields not set here keep the defaults of repo::Card.
repo::Card card(std::string id, Opt parent, double sort, Opt title, Opt excerpt, Opt note) {
  repo::Card c;
  c.id = std::move(id);
  c.parent_card_id = std::move(parent);
  c.sort_order = sort;
  c.display_title = std::move(title);
  c.excerpt_text = std::move(excerpt);
  c.note_md = std::move(note);
  return c;
}

TEST(MarkdownOutline, RendersTheCardTree) {
  struct Case {
    const char* name;
    std::vector<repo::Card> cards;  // oldest first
    std::string expected;
  };
  // Presence decides which lines appear, not length: card 5 with three empty texts still gives "-
  // ", a source line and "**", while card 4 with none gives "(image excerpt)". Indent is two
  // spaces per level, so g, at depth 2 under r and c1, has four spaces and its source line six.
  const Case cases[] = {
      {"no cards: the heading alone with its LF", {}, "# T\n"},
      {"title, source and note lines, a child indented, no final LF",
       {card("a", nullopt, 0, "A", "E", "N"), card("b", "a", 0, nullopt, "B", nullopt)},
       "# T\n\n- A\n  - _Source:_ E\n  - *N*\n  - B"},
      {"which lines each combination writes",
       {card("1", nullopt, 1, "Title", nullopt, "Note"), card("2", nullopt, 2, nullopt, "Ex", "Note"),
        card("3", nullopt, 3, nullopt, nullopt, "Only note"), card("4", nullopt, 4, nullopt, nullopt, nullopt),
        card("5", nullopt, 5, "", "", "")},
       "# T\n\n- Title\n  - *Note*\n- Ex\n  - *Note*\n- Only note\n- (image excerpt)\n- \n  - _Source:_ \n  - **"},
      {"LF becomes a space, CR stays, Markdown is not escaped",
       {card("a", nullopt, 0, nullopt, nullopt, "one\r\ntwo *b* _c_")}, "# T\n\n- one\r two *b* _c_"},
      {"stable sort by sort order: 2, 1, 1 gives second, third, first",
       {card("first", nullopt, 2, "first", nullopt, nullopt), card("second", nullopt, 1, "second", nullopt, nullopt),
        card("third", nullopt, 1, "third", nullopt, nullopt)},
       "# T\n\n- second\n- third\n- first"},
      {"total order: -0 before +0, NaN last",
       {card("nan", nullopt, std::nan(""), "nan", nullopt, nullopt), card("pz", nullopt, 0.0, "+0", nullopt, nullopt),
        card("nz", nullopt, -0.0, "-0", nullopt, nullopt), card("neg", nullopt, -1, "-1", nullopt, nullopt)},
       "# T\n\n- -1\n- -0\n- +0\n- nan"},
      {"children sorted like roots, grandchildren four spaces in",
       {card("r", nullopt, 0, "r", nullopt, nullopt), card("c2", "r", 2, "c2", nullopt, nullopt),
        card("c1", "r", 1, "c1", nullopt, nullopt), card("g", "c1", 0, "g", "src", nullopt)},
       "# T\n\n- r\n  - c1\n    - g\n      - _Source:_ src\n  - c2"},
      {"a card under a missing parent is left out with its descendants; cycles never print",
       {card("r", nullopt, 0, "r", nullopt, nullopt), card("orphan", "deleted", 0, "orphan", nullopt, nullopt),
        card("under-orphan", "orphan", 0, "under", nullopt, nullopt), card("self", "self", 0, "self", nullopt, nullopt),
        card("x", "y", 0, "x", nullopt, nullopt), card("y", "x", 0, "y", nullopt, nullopt)},
       "# T\n\n- r"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_markdown_outline("T", c.cards), c.expected) << c.name;
}

TEST(MarkdownOutline, ADeepChainDoesNotExhaustTheStack) {
  std::vector<repo::Card> chain;
  // Each card is the child of the one before, so card i sits at depth i and its line has 2·i
  // spaces of indent. The outline grows with the square of the count: 5000 cards make about 25 MB
  // of text.
  for (int i = 0; i < 5000; ++i) {
    chain.push_back(card("c" + std::to_string(i), i == 0 ? Opt() : Opt("c" + std::to_string(i - 1)), 0, "x", nullopt,
                         nullopt));
  }
  const std::string text = render_markdown_outline("T", chain);
  // The deepest card is written last, so the text ends with its 9,998 spaces of indent and "- x";
  // the five characters compared are the last two spaces and the bullet.
  EXPECT_EQ(text.substr(text.size() - 5), "  - x");
}

TEST(ExportNotebookMarkdown, WritesTheOutlineOfTheNamedNotebook) {
  stackmere::testing::TestApp app;
  const std::string nb = app.ok("create_notebook", {{"title", "Reading notes"}})["id"];
  // With a display title present, the excerpt moves to the source line, where its LF must show as
  // a space.
  Json root = app.ok("create_excerpt", {{"notebookId", nb}, {"excerptText", "line one\nline two"}, {"noteMd", "why"},
                                        {"displayTitle", "Root"}, {"color", "yellow"}});
  Json gone = app.ok("create_excerpt", {{"notebookId", nb}, {"excerptText", "deleted"}, {"color", "yellow"}});
  app.ok("delete_card", {{"id", gone["id"]}});

  const std::filesystem::path out_dir = app.data_dir().parent_path();
  struct Case { std::string name; std::string notebook; std::string expected; };
  const Case cases[] = {
      {"a listed notebook under its title, deleted cards left out", nb,
       "# Reading notes\n\n- Root\n  - _Source:_ line one line two\n  - *why*"},
      {"an unknown notebook: the fallback title alone", "no-such-notebook", "# Notebook\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path dest = out_dir / "out.md";
    // The old content is 49 bytes and the fallback outline 11, so overwriting without truncating
    // would leave a visible tail.
    stackmere::testing::write_file_bytes(dest, "an older, longer file that must be replaced whole");
    EXPECT_EQ(app.ok("export_notebook_markdown", {{"notebookId", c.notebook}, {"dest", dest.string()}}), Json())
        << c.name;
    EXPECT_EQ(stackmere::testing::read_file_bytes(dest), c.expected) << c.name;
  }

  // Failures write nothing: a missing folder, and the data directory itself
  // (where an export could replace the live database).
  EXPECT_EQ(app.rejected("export_notebook_markdown",
                         {{"notebookId", nb}, {"dest", (out_dir / "missing" / "x.md").string()}}),
            "io error: No such file or directory (os error 2)");
  // Taken before the refused export, which names the live database itself as its destination; the
  // size must be the same afterwards.
  const auto db_size = std::filesystem::file_size(app.data_dir() / "stackmere.db");
  const std::string refused = app.rejected(
      "export_notebook_markdown", {{"notebookId", nb}, {"dest", (app.data_dir() / "stackmere.db").string()}});
  // Searching backwards from position 0 can match only there, so a result of 0 means the message
  // starts with this text.
  EXPECT_EQ(refused.rfind("invalid input: cannot write into the application data directory", 0), 0u) << refused;
  EXPECT_EQ(std::filesystem::file_size(app.data_dir() / "stackmere.db"), db_size);
}

// Runs the export in a child process that ends at once, as a kill would,
// the first time it reaches `step`. The child has its own connection.
void export_markdown_until(const std::filesystem::path& data_dir, const std::string& notebook,
                           const std::filesystem::path& dest, ExportStep step) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened after the fork because a SQLite connection must not be carried from a parent into its
    // child.
    auto conn = db::open_database(data_dir / "stackmere.db");
    // The exit code tells the parent what happened: 0 the step was reached, 2 the database did not
    // open, 3 the export finished without reaching the step, 4 it failed first.
    if (!conn.ok()) ::_exit(2);
    Status ignored = write_notebook_markdown(*conn, data_dir, notebook, "T", dest, [&](ExportStep reached) {
      // _exit runs no destructors or exit handlers, so the export's own clean-up is skipped and
      // its working files stay as a kill would leave them.
      if (reached == step) ::_exit(0);
    });
    ::_exit(ignored.ok() ? 3 : 4);
  }
  // Waiting ensures the child has ended before the caller clears leftovers and inspects the
  // folder.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export ended before the chosen step";
}

// The folder the user chose shows no working file of a killed export once
// the next start has cleared the leftovers, and a file it replaced is whole.
TEST(ExportNotebookMarkdown, AKillLeavesTheChosenFolderAsItWasOnceLeftoversAreCleared) {
  stackmere::testing::TestApp app;
  const std::string nb = app.ok("create_notebook", {{"title", "N"}})["id"];
  // Fifty excerpts of 20,000 letters make an outline of about one megabyte.
  for (int i = 0; i < 50; ++i) {
    app.ok("create_excerpt", {{"notebookId", nb}, {"excerptText", std::string(20000, 'a' + i % 26)}, {"color", "yellow"}});
  }
  struct Case {
    const char* name;
    bool dest_exists;
    ExportStep step;
  };
  const Case cases[] = {
      {"with the outline written, a new file", false, ExportStep::Write},
      {"with the outline written, over an earlier file", true, ExportStep::Write},
      {"between the hidden name and the rename", true, ExportStep::HiddenNamed},
  };
  const std::filesystem::path chosen = app.data_dir().parent_path() / "chosen";
  for (const Case& c : cases) {
    std::filesystem::remove_all(chosen);
    std::filesystem::create_directories(chosen);
    stackmere::testing::write_file_bytes(chosen / "mine.txt", "the user's own file");
    if (c.dest_exists) stackmere::testing::write_file_bytes(chosen / "notes.md", "an earlier outline");
    const auto before = stackmere::testing::tree_snapshot(chosen);

    export_markdown_until(app.data_dir(), nb, chosen / "notes.md", c.step);
    // A failed ASSERT returns only from the helper that holds it, so the test has to stop here
    // itself.
    if (::testing::Test::HasFatalFailure()) return;
    clear_export_leftovers(app.data_dir());  // what the next start does

    // Where no earlier file existed, notes.md must be absent; otherwise it must still hold the
    // earlier outline. In each case mine.txt is untouched.
    EXPECT_EQ(stackmere::testing::tree_snapshot(chosen), before) << c.name;
    // The data directory is checked too, so that leftovers are really removed and not just kept
    // out of the chosen folder.
    for (const auto& entry : std::filesystem::directory_iterator(app.data_dir())) {
      EXPECT_NE(entry.path().filename().string().rfind(".export-", 0), 0u) << c.name << ": " << entry.path();
    }
  }
}

}  // namespace
}  // namespace stackmere::backup
