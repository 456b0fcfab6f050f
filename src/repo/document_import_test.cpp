// File-name rules of import, content hashing, the stored-name shapes removal
// trusts, and the chapter plan.
#include "repo/document_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "repo/chapters.h"
#include "repo/document_files.h"

namespace stackmere::repo {
namespace {

namespace fs = std::filesystem;

// Kind and title are checked together because both come from the path's last component. The title
// is checked for unsupported kinds too: title_for_path strips the final extension whatever it is,
// so "book.pdf.zip" has no kind but is titled "book.pdf".
TEST(DocumentImportNames, KindAndTitleFromPath) {
  struct Case {
    const char* path;
    std::optional<std::string> kind;
    std::string title;
  };
  // For "/", trimming stops at one character, so the separator stays and the name after it is
  // empty: no kind, and the title falls back to "Untitled".
  const Case cases[] = {
      {"/books/Book.PDF", "pdf", "Book"},
      {"book.Epub", "epub", "book"},
      {"/a/b/a.b.pdf", "pdf", "a.b"},
      {"/x/report.pdf/", "pdf", "report"},  // trailing separator ignored
      {"/x/..pdf", "pdf", "."},             // the last full stop is not the first character
      {"/x/   .epub", "epub", "   "},       // a stem of white space stays as it is
      {"/x/notes.txt", std::nullopt, "notes"},
      {"/x/book.pdf.zip", std::nullopt, "book.pdf"},
      {"/x/noextension", std::nullopt, "noextension"},
      {"/x/ends.", std::nullopt, "ends"},
      {"/x/.pdf", std::nullopt, ".pdf"},  // only a leading full stop: no extension
      {"/x/book.pdfx", std::nullopt, "book"},
      {"", std::nullopt, "Untitled"},
      {"/", std::nullopt, "Untitled"},
      {"/x/..", std::nullopt, "Untitled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(document_kind_for_path(c.path), c.kind);
    EXPECT_EQ(title_for_path(c.path), c.title);
  }
}

TEST(DocumentImportHash, StreamsWholeContent) {
  // The process id keeps test processes running at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("sm-hash-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string content;
    const char* digest;
  };
  // The empty file ends at its first read, giving the digest of no input. The million bytes need
  // at least 16 reads, as 15 full buffers hold only 983,040.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Larger than the 64 KiB buffer, so several reads feed one digest.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    fs::path file = dir / "f.bin";
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and closed before sha256_file opens the file. Opening truncates, so nothing of the previous
    // case remains.
    std::ofstream(file, std::ios::binary) << c.content;
    Result<std::string> hash = sha256_file(file);
    ASSERT_TRUE(hash.ok()) << hash.error().message();
    EXPECT_EQ(*hash, c.digest);
  }
  // A failed open must come back as an error carrying the errno text, not as the digest of empty
  // content.
  Result<std::string> missing = sha256_file(dir / "absent.pdf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "io error: No such file or directory (os error 2)");
  fs::remove_all(dir);
}

// record_document_import joins a row's file_name to the documents folder only after
// is_stored_document_name accepts it, so a looser match could lead to a path outside that folder.
TEST(StoredFileNames, OnlyNamesThisProgramWrites) {
  const std::string hex(64, 'a');
  struct Case {
    std::string name;
    bool document;
    bool cover;
  };
  // The "../" name replaces three digits with three characters, keeping the length of a valid
  // name, so a length test alone would not reject it.
  const Case cases[] = {
      {hex + ".pdf", true, false},
      {hex + ".epub", true, false},
      {"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.png", false, true},
      {std::string(64, 'A') + ".pdf", false, false},
      {hex.substr(1) + ".pdf", false, false},
      {hex + ".txt", false, false},
      {hex + ".pdf.bak", false, false},
      {"../" + hex.substr(3) + ".pdf", false, false},
      {"../x", false, false},
      {"/etc/passwd", false, false},
      {"0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B.png", false, false},
      {"../../0190a1b2-c3d4-7e5f-8a9b-0c1d.png", false, false},
      {"", false, false},
  };
  // Both predicates run on each name, so a document name must also fail as a cover name, and the
  // reverse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_stored_document_name(c.name), c.document);
    EXPECT_EQ(is_cover_name(c.name), c.cover);
  }
}

TEST(ChapterPlan, TitlesNormalisedAndEndsComputed) {
  struct Case {
    const char* label;
    std::vector<ChapterInput> input;
    int64_t unit_count;
    std::vector<std::tuple<std::string, int64_t, int64_t>> expected;  // title, start, end; ord is the index
  };
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  // In the first case a chapter ends one before the next start: 40 - 1 = 39, 110 - 1 = 109, and
  // the last ends at the unit count, 120. Were the blank entry at 50 still present, "Two" would
  // end at 49.
  const Case cases[] = {
      {"worked example: blank entry dropped before ends are computed",
       {{"  Part  One ", 1}, {"Appendix", 110}, {"", 50}, {"Two", 40}},
       120,
       {{"Part One", 1, 39}, {"Two", 40, 109}, {"Appendix", 110, 120}}},
      {"equal starts keep input order and end at the shared start",
       {{"B", 5}, {"A", 5}, {"C", 9}},
       20,
       {{"B", 5, 5}, {"A", 5, 8}, {"C", 9, 20}}},
      {"single chapter after the unit count ends at its start", {{"Late", 30}}, 10, {{"Late", 30, 30}}},
      {"white space of every kind", {{"\u00a0\u3000\t", 1}, {"Line\nbreak\u2028here", 2}}, 3,
       {{"Line break here", 2, 3}}},
      {"smallest starts do not overflow", {{"x", kMin}, {"y", kMin}}, 0, {{"x", kMin, kMin}, {"y", kMin, 0}}},
      {"empty input", {}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<StoredChapter> plan = plan_chapters(c.input, c.unit_count);
    // Stops before the loop indexes `expected` with positions of a longer plan.
    ASSERT_EQ(plan.size(), c.expected.size());
    for (size_t i = 0; i < plan.size(); ++i) {
      // The order number counts positions in the finished plan, not in the input: "Two" comes
      // fourth in the input but gets 1.
      EXPECT_EQ(plan[i].ord, static_cast<int64_t>(i));
      EXPECT_EQ(plan[i].title, std::get<0>(c.expected[i]));
      EXPECT_EQ(plan[i].unit_start, std::get<1>(c.expected[i]));
      EXPECT_EQ(plan[i].unit_end, std::get<2>(c.expected[i]));
    }
  }
}

}  // namespace
}  // namespace stackmere::repo
