// The document commands through the dispatcher: import with its duplicate and
// batch rules, removal with its files, metadata, opening stamps, covers and
// chapter lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>

#include "base/ids.h"
#include "testing/direct_sql.h"
#include "repo/documents.h"
#include "testing/raw_zip.h"
#include "testing/sparse_pdf.h"
#include "testing/test_app.h"
#include "testing/wait_until.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;
using testing::RawEntry;
using testing::TestApp;
using testing::count;
using testing::exec;

// The smallest files each kind's content test takes: a PDF's marker before
// `tag`, and an EPUB's zip with its container entry and `tag` inside.
std::string pdf_content(const std::string& tag) { return "%PDF-1.7\n%" + tag + "\n"; }

// The entry the EPUB content test looks for: a zip that has it is accepted, one without it is
// refused. The package file it points to is not examined, which lets the tests put plain text
// there or leave it out.
const RawEntry kContainer{"META-INF/container.xml",
                          "<?xml version=\"1.0\"?><container version=\"1.0\" "
                          "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                          "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                          "</rootfiles></container>"};

// Different tags give different bytes and so different documents. The same tag has to give the
// same bytes each time, since tests call this again to compare with the stored copy.
std::string epub_content(const std::string& tag) {
  return testing::raw_zip({{"mimetype", "application/epub+zip"}, kContainer, {"OEBPS/content.opf", tag}});
}

// Source files for import live beside the data directory, inside the
// TestApp's temporary folder.
fs::path write_source(TestApp& app, const std::string& name, const std::string& content) {
  // The folder is a sibling of the data directory, so source files do not appear in the listings
  // of `documents` that the tests count.
  fs::path dir = app.data_dir().parent_path() / "incoming";
  fs::create_directories(dir);
  fs::path file = dir / name;
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the path is returned. An existing file of that name is overwritten.
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// also proves that the file exists.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing folder counts as empty, because a refused import may leave `documents` uncreated.
// Working files are listed too, so a count taken here also catches leftovers. The names are sorted
// since directory iteration has no fixed order.
std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}


// Answers the document of a single import, or a null value when the reply does not hold exactly
// one result.
Json import_one(TestApp& app, const fs::path& file) {
  Json results = app.ok("import_documents", {{"paths", {file.string()}}});
  return results.size() == 1 ? results[0]["document"] : Json();
}

// Writes the row directly, with chosen values: in the inbox and with both stamps at 1, so a later
// change of either can be seen. `deleted_at` is pasted in as SQL text: "NULL" makes a live card, a
// number such as "5" a soft-deleted one.
std::string insert_card(TestApp& app, const std::string& notebook, const std::string& document,
                        const char* deleted_at = "NULL") {
  std::string id = new_uuid_v7();
  exec(app, "INSERT INTO cards (id, notebook_id, document_id, in_inbox, created_at, modified_at, deleted_at) "
            "VALUES ('" + id + "', '" + notebook + "', '" + document + "', 1, 1, 1, " + deleted_at + ")");
  return id;
}

// The extensions are in mixed case on purpose: the kind is found regardless of case and stored in
// lower case, while the title keeps the spelling of the file name without its extension.
TEST(ImportDocuments, KindCopyAndRecord) {
  TestApp app;
  fs::path pdf = write_source(app, "Book.PDF", "%PDF-1.7 first");
  fs::path epub = write_source(app, "book.Epub", epub_content("epub"));
  Json results = app.ok("import_documents", {{"paths", {pdf.string(), epub.string()}}});
  ASSERT_EQ(results.size(), 2u);

  struct Expect {
    const char* kind;
    const char* title;
    std::string content;
  };
  const Expect expected[] = {{"pdf", "Book", "%PDF-1.7 first"}, {"epub", "book", epub_content("epub")}};
  for (size_t i = 0; i < 2; ++i) {
    const Json& doc = results[i]["document"];
    EXPECT_FALSE(results[i]["duplicate"].get<bool>());
    EXPECT_EQ(doc["kind"], expected[i].kind);
    EXPECT_EQ(doc["title"], expected[i].title);
    // The stored name is built from the content's hash and the lower-case kind, not from the
    // source name: "Book.PDF" becomes the hash followed by ".pdf". Equal content of one kind
    // therefore maps to one file.
    std::string hash = doc["fileHash"];
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(doc["fileName"], hash + "." + expected[i].kind);
    EXPECT_EQ(doc["filePath"], (app.data_dir() / "documents" / (hash + "." + expected[i].kind)).string());
    EXPECT_EQ(read_file(doc["filePath"].get<std::string>()), expected[i].content);
    // These fields are filled by later steps, such as opening the document or saving a cover. They
    // must be present as null, not left out.
    for (const char* key : {"authors", "pageCount", "lastOpenedAt", "readingPosition", "contentIndexedAt",
                            "coverPath"})
      EXPECT_TRUE(doc[key].is_null()) << key;
    EXPECT_EQ(doc["cardCount"], 0);
  }
  // Keys in the order the page reads them.
  std::vector<std::string> keys;
  for (const auto& item : results[0]["document"].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "title", "authors", "fileHash", "fileName", "pageCount",
                                            "addedAt", "lastOpenedAt", "readingPosition", "contentIndexedAt",
                                            "cardCount", "filePath", "coverPath"}));
  // Only finished copies are left in the folder.
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 2u);
  // An empty list of paths is a valid request and is answered with an empty list.
  EXPECT_EQ(app.ok("import_documents", {{"paths", Json::array()}}), Json::array());
}

TEST(ImportDocuments, DuplicatesByContent) {
  TestApp app;
  // A zip whose head also carries the PDF marker passes the tests of both
  // kinds, so the same bytes can come in as either.
  const std::string same = testing::raw_zip({kContainer, {"note", pdf_content("same bytes")}});
  fs::path first = write_source(app, "first.pdf", same);
  fs::path renamed = write_source(app, "Other Name.epub", same);
  // One path given twice in a batch: the second turn finds the row that the first has just
  // recorded, so it is a duplicate with the same id.
  Json batch = app.ok("import_documents", {{"paths", {first.string(), first.string()}}});
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_FALSE(batch[0]["duplicate"].get<bool>());
  EXPECT_TRUE(batch[1]["duplicate"].get<bool>());
  EXPECT_EQ(batch[0]["document"]["id"], batch[1]["document"]["id"]);

  // Same content under another name and kind: the library's document, with
  // its own title, and no card count even when it has cards.
  std::string id = batch[0]["document"]["id"];
  Json nb = app.ok("create_notebook", {{"title", "N"}});
  // The card makes the zero below meaningful: the import's answer gives 0 because it does not
  // count cards, not because there are none.
  insert_card(app, nb["id"], id);
  Json again = app.ok("import_documents", {{"paths", {renamed.string()}}});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0]["duplicate"].get<bool>());
  EXPECT_EQ(again[0]["document"]["id"], id);
  EXPECT_EQ(again[0]["document"]["title"], "first");
  EXPECT_EQ(again[0]["document"]["cardCount"], 0);
  // The second kind adds no file of its own: the lookup goes by content, so no copy ending in
  // ".epub" joins the one ending in ".pdf".
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 1u);
  EXPECT_EQ(count(app, "SELECT count(*) FROM documents"), 1);
}

// A stored copy gone behind the program's back: importing the same content
// again, the natural repair, puts it back (still reported as a duplicate).
TEST(ImportDocuments, ADuplicatePutsBackAMissingStoredCopy) {
  TestApp app;
  const std::string content = pdf_content("a book");
  fs::path file = write_source(app, "book.pdf", content);
  Json doc = import_one(app, file);
  const fs::path stored = app.data_dir() / "documents" / doc["fileName"].get<std::string>();
  // The row stays while its file goes, so the next import finds a duplicate whose copy is missing.
  // Finding the row is therefore not enough; the file has to be checked as well.
  fs::remove(stored);
  Json again = app.ok("import_documents", {{"paths", {file.string()}}});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0]["duplicate"].get<bool>());
  EXPECT_EQ(again[0]["document"]["id"], doc["id"]);
  EXPECT_EQ(read_file(stored), content);
  // The copy returns under its old name, and no working file is left beside it.
  EXPECT_EQ(folder_names(app.data_dir() / "documents"), std::vector<std::string>{stored.filename().string()});
}

TEST(ImportDocuments, BatchStopsAtFirstFailureAndKeepsEarlierOnes) {
  // When `create_bad` is set, the file exists and the expected text ends with its path. Otherwise
  // the file is missing and the system's error text stands alone, without a path.
  struct Case {
    const char* bad_name;
    bool create_bad;
    std::string expected_prefix;
  };
  // A name that is just ".pdf" has no extension by the rules of std::filesystem, since a leading
  // dot belongs to the name. It is refused like "notes.txt".
  const Case cases[] = {
      {"notes.txt", true, "invalid input: unsupported file type: "},
      {".pdf", true, "invalid input: unsupported file type: "},
      {"missing.pdf", false, "io error: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad_name);
    TestApp app;
    fs::path a = write_source(app, "a.pdf", pdf_content("A"));
    fs::path b = write_source(app, "b.epub", epub_content("B"));
    fs::path bad = app.data_dir().parent_path() / "incoming" / c.bad_name;
    // The content is an acceptable PDF, so the refusal can come from the name alone.
    if (c.create_bad) write_source(app, c.bad_name, pdf_content("X"));
    fs::path after = write_source(app, "after.pdf", pdf_content("C"));
    // The bad path stands third of four: the two before it must stay, and the importable one after
    // it must not be reached.
    std::string text =
        app.rejected("import_documents", {{"paths", {a.string(), b.string(), bad.string(), after.string()}}});
    if (c.create_bad)
      EXPECT_EQ(text, c.expected_prefix + bad.string());
    else
      EXPECT_EQ(text, c.expected_prefix);
    Json listed = app.ok("list_documents");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(count(app, "SELECT count(*) FROM documents WHERE title = 'after'"), 0);
    EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 2u);
  }
}

// A path is read by the system only up to a NUL: "book.pdf", NUL, ".pdf"
// would import book.pdf under another name's request. It is refused like an
// unsupported name, before anything is read: the batch stops there and the
// documents before it stay.
TEST(ImportDocuments, APathHoldingANulIsRefused) {
  TestApp app;
  fs::path a = write_source(app, "a.pdf", pdf_content("A"));
  fs::path book = write_source(app, "book.pdf", pdf_content("a book"));
  // The NUL is added as a one-character string, because a C string literal would be cut at it. The
  // whole text ends in ".pdf" and passes a test of the extension, while a system call would see
  // the path end at "book.pdf".
  const std::string hidden = book.string() + std::string(1, '\0') + ".pdf";
  EXPECT_EQ(app.rejected("import_documents", {{"paths", {a.string(), hidden, book.string()}}}),
            "invalid input: the file path holds a NUL character");
  EXPECT_EQ(app.ok("list_documents").size(), 1u);
  // The title would appear if the hidden name were opened as book.pdf, or if the batch went on to
  // the third path, which names that file openly.
  EXPECT_EQ(count(app, "SELECT count(*) FROM documents WHERE title = 'book'"), 0);
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 1u);
}

// Linux allows any bytes in a file name, but the page holds only Unicode
// text: a dropped or picked name that is not UTF-8 reaches the import with
// U+FFFD in place of its odd bytes, and names no file. The import says so,
// naming the file, instead of a bare "No such file or directory"; a name
// that truly holds U+FFFD is imported as any other.
TEST(ImportDocuments, ANameThatWasNotUtf8IsRefusedNamingTheFile) {
  TestApp app;
  fs::path a = write_source(app, "a.pdf", pdf_content("A"));
  // The name holds the single byte E9, which is "é" in Latin-1 but not valid UTF-8 in this place.
  // The file really exists under that name.
  fs::path latin1 = write_source(app, "Caf\xe9.pdf", pdf_content("latin-1 name"));
  // What the page would send: EF BF BD is U+FFFD in UTF-8 and takes the place of the odd byte. No
  // file has this name yet.
  const std::string as_sent = (latin1.parent_path() / "Caf\xEF\xBF\xBD.pdf").string();
  EXPECT_EQ(app.rejected("import_documents", {{"paths", {a.string(), as_sent}}}),
            "invalid input: the file name is not valid UTF-8, so it cannot be opened from here; rename the file "
            "and import it again: " + as_sent);
  EXPECT_EQ(app.ok("list_documents").size(), 1u);
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 1u);

  // Now a file is created under exactly the path refused above, and the same path is accepted. The
  // refusal therefore depends on the file being absent as well as on the character in its name.
  fs::path replacement = write_source(app, "Caf\xEF\xBF\xBD.pdf", pdf_content("a real U+FFFD name"));
  Json results = app.ok("import_documents", {{"paths", {replacement.string()}}});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["document"]["title"], "Caf\xEF\xBF\xBD");
}

// Content that is not of its kind is refused like an unsupported name: the
// batch stops at that path with a text naming it, the paths before it stay,
// and nothing of it (no copy, no temporary file, no row) is left.
TEST(ImportDocuments, ContentMustBeOfItsKind) {
  // The bytes come from a fixed formula, so each run tests the same content. The multiplication is
  // unsigned and wraps by definition, and the cast keeps the low eight bits of the shifted
  // product.
  std::string random_bytes;
  for (int i = 0; i < 200000; ++i) random_bytes += static_cast<char>((i * 2654435761u) >> 13);
  const std::string real_pdf =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>endobj\n"
      "4 0 obj<</Length 35>>stream\nBT /F1 12 Tf 20 100 Td (Hi) Tj ET\nendstream endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n";
  const std::string real_epub = testing::raw_zip(
      {{"mimetype", "application/epub+zip"},
       kContainer,
       {"OEBPS/content.opf",
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"c\"/></spine></package>",
        8},
       {"OEBPS/c.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Hi</p></body></html>", 8}});
  const std::string html = "<!DOCTYPE html><html><body><p>Saved web page</p></body></html>\n";
  const std::string text = "Chapter One\nIt was a bright cold day in April.\n";
  // A well-formed archive without entries, so its refusal as an EPUB is due to the missing
  // container and not to a broken zip.
  const std::string empty_zip = testing::raw_zip({});
  // The content goes in under `name`, whose extension selects the test it must pass. `refusal` is
  // the text between "invalid input: " and the path.
  struct Case {
    const char* what;
    const char* name;
    std::string content;
    const char* refusal;  // nullptr: accepted
  };
  // The two padded cases pin the window to the first 1024 bytes. The marker "%PDF-" is five bytes
  // long: after 1019 spaces it ends at byte 1024 and is found, after 1020 it ends one byte too
  // late. A PDF cut to 60 bytes still passes, as only the marker counts. An EPUB that lost its
  // last 10 bytes does not, since a zip's closing record sits at its end.
  const Case cases[] = {
      {"random bytes", "noise.pdf", random_bytes, "not a PDF file: "},
      {"plain text", "notes.pdf", text, "not a PDF file: "},
      {"HTML", "page.pdf", html, "not a PDF file: "},
      {"an empty file", "empty.pdf", "", "not a PDF file: "},
      {"a zip", "archive.pdf", real_epub, "not a PDF file: "},
      {"the marker past its window", "late.pdf", std::string(1020, ' ') + "%PDF-1.7", "not a PDF file: "},
      {"the marker ending the window", "padded.pdf", std::string(1019, ' ') + "%PDF-1.7", nullptr},
      {"a truncated PDF", "cut.pdf", real_pdf.substr(0, 60), nullptr},
      {"a real PDF", "real.pdf", real_pdf, nullptr},
      {"random bytes", "noise.epub", random_bytes, "not an EPUB file: "},
      {"plain text", "notes.epub", text, "not an EPUB file: "},
      {"HTML", "page.epub", html, "not an EPUB file: "},
      {"an empty file", "empty.epub", "", "not an EPUB file: "},
      {"a PDF", "real-pdf.epub", real_pdf, "not an EPUB file: "},
      {"an empty zip", "hollow.epub", empty_zip, "not an EPUB file: "},
      {"a zip without its container", "bare.epub",
       testing::raw_zip({{"mimetype", "application/epub+zip"}, {"OEBPS/content.opf", "<package/>"}}),
       "not an EPUB file: "},
      {"a cut zip", "cut.epub", real_epub.substr(0, real_epub.size() - 10), "not an EPUB file: "},
      {"a real EPUB", "real.epub", real_epub, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " as " + c.name);
    // Each case gets its own library, so the counts of rows and files below belong to that case
    // alone.
    TestApp app;
    // Good files surround the tested one: the first shows that earlier imports stay, the last
    // shows whether the batch went on or stopped.
    fs::path before = write_source(app, "before.pdf", pdf_content("before"));
    fs::path file = write_source(app, c.name, c.content);
    fs::path after = write_source(app, "after.epub", epub_content("after"));
    fs::path stored_dir = app.data_dir() / "documents";
    if (c.refusal == nullptr) {
      Json results = app.ok("import_documents", {{"paths", {before.string(), file.string(), after.string()}}});
      ASSERT_EQ(results.size(), 3u);
      // Results come in the order of the paths, so index 1 is the tested file. Its stored copy
      // must match byte for byte, whatever stands before the marker.
      EXPECT_EQ(read_file(results[1]["document"]["filePath"].get<std::string>()), c.content);
      EXPECT_EQ(folder_names(stored_dir).size(), 3u);
      continue;
    }
    std::string refused =
        app.rejected("import_documents", {{"paths", {before.string(), file.string(), after.string()}}});
    EXPECT_EQ(refused, "invalid input: " + std::string(c.refusal) + file.string());
    Json listed = app.ok("list_documents");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["title"], "before");
    // The folder is compared by name and not just counted: what is left must be the finished copy
    // of "before", not a working file of the refused one.
    EXPECT_EQ(folder_names(stored_dir), std::vector<std::string>{listed[0]["fileName"].get<std::string>()});
  }
}

// A file that cannot be read is still the system's error, whichever kind
// its name gives.
TEST(ImportDocuments, UnreadableFilesAreIoErrors) {
  TestApp app;
  // Folders with a book's extension pass the test of the name, so the error has to come from the
  // attempt to read them.
  fs::path folder = app.data_dir().parent_path() / "incoming" / "folder.epub";
  fs::path pdf_folder = folder.parent_path() / "folder.pdf";
  fs::create_directories(folder);
  fs::create_directories(pdf_folder);
  // Two links that name each other.
  fs::path loop = folder.parent_path() / "loop.pdf";
  // Relative link targets are resolved from the link's own folder, so the two point at each other.
  // Following them ends in the system's "too many levels" error, not in an endless walk.
  fs::create_symlink("loop-back.pdf", loop);
  fs::create_symlink("loop.pdf", folder.parent_path() / "loop-back.pdf");
  // The texts carry Linux's error numbers: 2 for a missing file, 21 for a folder, 40 for a link
  // loop. PDF and EPUB names must give the same text for the same cause.
  const std::pair<fs::path, std::string> cases[] = {
      {folder.parent_path() / "missing.epub", "io error: No such file or directory (os error 2)"},
      {folder, "io error: Is a directory (os error 21)"},
      {pdf_folder, "io error: Is a directory (os error 21)"},
      {folder.parent_path() / "missing.pdf", "io error: No such file or directory (os error 2)"},
      {loop, "io error: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(app.rejected("import_documents", {{"paths", {path.string()}}}), expected);
  }
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 0u);
}

// A named pipe or a device given a book's name is refused at once: opening
// a pipe waits for a writer and a device has no end, and either would hold
// the database, and every command behind it, for as long.
TEST(ImportDocuments, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  TestApp app;
  fs::path dir = app.data_dir().parent_path() / "incoming";
  fs::create_directories(dir);
  std::vector<fs::path> paths;
  for (const char* name : {"pipe.pdf", "pipe.epub"}) {
    paths.push_back(dir / name);
    // No process writes to the pipe, so an ordinary blocking open for reading would wait forever.
    // An import that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);
  }
  for (const char* name : {"zero.pdf", "zero.epub"}) {
    paths.push_back(dir / name);
    // The link leads to a device that supplies zeros without end. The type has to be judged after
    // following the link, yet the message names the path as it was given.
    fs::create_symlink("/dev/zero", paths.back());
  }
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(app.rejected("import_documents", {{"paths", {path.string()}}}),
              "invalid input: not a regular file: " + path.string());
  }
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 0u);
}

TEST(ImportDocuments, ExistingCopyIsAdoptedUntouched) {
  TestApp app;
  fs::path src = write_source(app, "kept.pdf", pdf_content("real content"));
  Json doc = import_one(app, src);
  ASSERT_TRUE(doc.is_object());
  fs::path stored = doc["filePath"].get<std::string>();
  // The row goes but its copy stays behind (as when a delete failed).
  exec(app, "DELETE FROM documents");
  // Puts the same bytes under the stored name. With the row gone, the next import is a new
  // document, but its content gives the same file name, so it must settle on this file and not add
  // a second one.
  std::ofstream(stored, std::ios::binary) << pdf_content("real content");  // the same name only ever holds complete copies
  Json again = import_one(app, src);
  EXPECT_EQ(again["filePath"], stored.string());
  EXPECT_EQ(read_file(stored), pdf_content("real content"));
  EXPECT_EQ(folder_names(stored.parent_path()).size(), 1u);
}

// A copy in progress carries a name starting with ".incoming-" and gets its final name when
// complete, so such a name means that an import is still copying.
bool working_file_in(const fs::path& folder) {
  for (const std::string& name : folder_names(folder))
    if (name.starts_with(".incoming-")) return true;
  return false;
}

// While a big book is read, hashed and copied in, the rest of the library
// goes on: the shelf, the notebook's cards, a new notebook and the page's
// enrichment of a book the same batch already brought in are each answered
// before that copy ends, and the shelf already shows the batch's earlier book.
TEST(ImportDocuments, OtherCommandsAreAnsweredWhileABigBookIsCopiedIn) {
  TestApp app;
  const fs::path small = write_source(app, "small.pdf", pdf_content("S"));
  // Two gibibytes, so that copying lasts longer than the commands tried meanwhile. The shift is
  // done in `off_t` because 2 << 30 does not fit a 32-bit int.
  const fs::path big = testing::sparse_pdf(small.parent_path(), off_t{2} << 30);
  const fs::path documents = app.data_dir() / "documents";
  const std::string notebook = app.ok("create_notebook", {{"title", "Course"}})["id"];

  // The import runs in the background while this thread sends other commands. The small book comes
  // first, so its row is committed before the long copy starts.
  std::future<Reply> import = app.start("import_documents", {{"paths", {small.string(), big.string()}}});
  // The small book's stored copy and the big one's working file: the second
  // path is being copied.
  ASSERT_TRUE(testing::wait_until([&] { return folder_names(documents).size() == 2 && working_file_in(documents); }));

  // The big book gets its row after its copy is finished, so the shelf shows one document even
  // though two files are in the folder.
  const Json shelf = app.ok("list_documents");
  ASSERT_EQ(shelf.size(), 1u);
  EXPECT_EQ(shelf[0]["title"], "small");
  const std::string id = shelf[0]["id"];
  struct Probe {
    const char* command;
    Json args;
  };
  // Reads and writes are both tried, because each needs the database mutex. The last one changes
  // the document that the running batch has just imported.
  const Probe probes[] = {
      {"list_cards", {{"notebookId", notebook}}},
      {"create_notebook", {{"title", "Another"}}},
      {"update_document_meta", {{"id", id}, {"title", "Small Book"}, {"pageCount", 3}}},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.command);
    app.ok(probe.command, probe.args);
    // A wait of zero seconds only asks for the state. "Timeout" means the import has not finished,
    // so the command was answered during the copy and not after it.
    EXPECT_EQ(import.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "answered only after the copy";
  }
  EXPECT_TRUE(working_file_in(documents)) << "the copy was still under way";

  app.end_program();  // stops the copy; the rest of it is ProgramEnd's
  // The library is read straight from the database here, not through a command. One row shows that
  // the stopped copy left no document, and the new title shows that the change made during the
  // import was kept.
  auto conn = app.state().db.lock();
  auto kept = repo::list_all_documents(*conn, app.data_dir());
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept.value().size(), 1u);
  EXPECT_EQ(kept.value()[0].title, "Small Book");
}

// Two imports of the same content at once (the picker's and a drop's): one
// new document, the other a duplicate naming it, one stored copy.
TEST(ImportDocuments, SameContentFromTwoImportsAtOnceIsOneDocument) {
  TestApp app;
  // Both files are 64 MiB with the same content under different names, large enough for the two
  // imports to overlap. Each may finish its copy before either has recorded a row, so the check
  // for a duplicate has to hold at the recording step too.
  const fs::path one = testing::sparse_pdf(app.data_dir().parent_path(), off_t{64} << 20, "one.pdf");
  const fs::path two = testing::sparse_pdf(app.data_dir().parent_path(), off_t{64} << 20, "two.pdf");
  std::future<Reply> first = app.start("import_documents", {{"paths", {one.string()}}});
  std::future<Reply> second = app.start("import_documents", {{"paths", {two.string()}}});
  Json results = Json::array();
  for (std::future<Reply>* reply : {&first, &second}) {
    Reply answered = reply->get();
    ASSERT_EQ(answered.kind, Reply::Kind::Json) << testing::describe(answered);
    results.push_back(answered.value[0]);
  }
  // Which import records first depends on timing, so the test asks only that the two flags differ.
  // The loser must answer with the winner's document, and its own copy must not remain.
  EXPECT_NE(results[0]["duplicate"], results[1]["duplicate"]);
  EXPECT_EQ(results[0]["document"]["id"], results[1]["document"]["id"]);
  EXPECT_EQ(count(app, "SELECT count(*) FROM documents"), 1);
  EXPECT_EQ(folder_names(app.data_dir() / "documents").size(), 1u);
}

// The document is first linked from each table that can refer to it, then removed. Some rows must
// go with it, others must stay and merely lose the link.
TEST(RemoveDocument, DetachesRowsAndDeletesItsFiles) {
  TestApp app;
  Json doc = import_one(app, write_source(app, "gone.pdf", pdf_content("gone")));
  std::string id = doc["id"];
  Json user_nb = app.ok("create_notebook", {{"title", "Mine"}});
  app.ok("attach_document_to_notebook", {{"notebookId", user_nb["id"]}, {"documentId", id}});
  // The second notebook is tied to the document through `auto_document_id`. Removal must clear
  // that link and keep the notebook.
  Json auto_nb = app.ok("resolve_document_notebook", {{"documentId", id}});
  std::string card = insert_card(app, user_nb["id"], id);
  // A soft-deleted card still refers to the document, so it must be detached like a live one.
  std::string dead_card = insert_card(app, auto_nb["id"], id, "5");
  // Sessions, chunks and search rows are inserted by SQL, so the test needs neither a reading
  // session nor an indexing run.
  exec(app, "INSERT INTO reading_sessions (id, document_id, started_at, ended_at, active_ms) VALUES ('s1', '" + id +
                "', 1, 2, 1)");
  exec(app, "INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text) VALUES ('k1', '" + id +
                "', 0, 1, 1, 't')");
  exec(app, "INSERT INTO document_chunks_fts (chunk_id, document_id, content) VALUES ('k1', '" + id + "', 't')");
  exec(app, "INSERT INTO document_pages_fts (document_id, page, content) VALUES ('" + id + "', 1, 't')");
  app.ok("set_document_chapters",
         {{"documentId", id}, {"chapters", {{{"title", "One"}, {"unitStart", 1}}}}, {"unitCount", 3}});
  app.ok("save_document_cover", {{"id", id}, {"png", {137, 80, 78, 71}}});
  fs::path cover = app.ok("get_document", {{"id", id}})["coverPath"].get<std::string>();
  ASSERT_TRUE(fs::exists(cover));

  EXPECT_EQ(app.ok("remove_document", {{"id", id}}), Json(nullptr));
  EXPECT_FALSE(fs::exists(doc["filePath"].get<std::string>()));
  EXPECT_FALSE(fs::exists(cover));
  EXPECT_EQ(app.rejected("get_document", {{"id", id}}), "not found: document " + id);
  // Cards, sessions and notebooks are the user's own and survive with a null link; chunks, search
  // rows, chapters and attachments go. Both cards leave the inbox with a newer stamp than the 1
  // they were inserted with, hence the count of 2.
  const std::pair<const char*, int64_t> checks[] = {
      {"SELECT count(*) FROM notebook_documents", 0},
      {"SELECT count(*) FROM cards WHERE document_id IS NULL AND in_inbox = 0 AND modified_at > 1", 2},
      {"SELECT count(*) FROM reading_sessions WHERE document_id IS NULL", 1},
      {"SELECT count(*) FROM document_chunks", 0},
      {"SELECT count(*) FROM document_chunks_fts", 0},
      {"SELECT count(*) FROM document_pages_fts", 0},
      {"SELECT count(*) FROM document_chapters", 0},
      {"SELECT count(*) FROM notebooks WHERE auto_document_id IS NULL", 2},
  };
  for (const auto& [sql, expected] : checks) EXPECT_EQ(count(app, sql), expected) << sql;

  // Removing it again is an error: without the row there is nothing to remove, and the text is the
  // same as for reading it.
  EXPECT_EQ(app.rejected("remove_document", {{"id", id}}), "not found: document " + id);
}

TEST(RemoveDocument, NeverDeletesFilesOutsideItsFolders) {
  TestApp app;
  // One file stands outside the data directory and one directly inside it, but neither is in
  // `documents` or `covers`, the folders from which a removal may delete.
  fs::path victim_dir = app.data_dir().parent_path() / "elsewhere";
  fs::create_directories(victim_dir);
  fs::path victim = victim_dir / "victim.pdf";
  fs::path data_victim = app.data_dir() / "stackmere-note.pdf";
  struct Case {
    std::string file_name;
    std::string metadata;
  };
  // The names climb out with "..", or are absolute, which makes std::filesystem drop the folder
  // they are joined to. The cover entry in the metadata is tried the same way. In the last name,
  // "../" and 61 letters make 64 characters before ".pdf", as many as a real hash has, so a check
  // of the length alone would let it through.
  const Case cases[] = {
      {"../../elsewhere/victim.pdf", "NULL"},
      {victim.string(), "NULL"},
      {"../stackmere-note.pdf", "'{\"cover\":\"../../elsewhere/victim.pdf\"}'"},
      {"../" + std::string(61, 'a') + ".pdf", "'{\"cover\":\"" + victim.string() + "\"}'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    std::ofstream(victim) << "keep";
    std::ofstream(data_victim) << "keep";
    // The name is part of the content, so each round imports different bytes.
    Json doc = import_one(app, write_source(app, "crafted.pdf", pdf_content("crafted " + c.file_name)));
    std::string id = doc["id"];
    fs::path real_copy = doc["filePath"].get<std::string>();
    // The row is altered after a normal import, as if the database had been edited from outside.
    // The path of the real copy is kept beforehand, since the row no longer leads to it.
    exec(app, "UPDATE documents SET file_name = '" + c.file_name + "', metadata = " + c.metadata + " WHERE id = '" +
                  id + "'");
    // A name that must not be followed does not block the removal: the row goes and the file it
    // points at stays.
    EXPECT_EQ(app.ok("remove_document", {{"id", id}}), Json(nullptr));
    EXPECT_EQ(count(app, "SELECT count(*) FROM documents"), 0);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(data_victim));
    // The removal could not find the real copy through the altered name, so the test clears it
    // away itself.
    fs::remove(real_copy);
  }
}

TEST(RemoveDocument, MissingCopyStillSucceeds) {
  TestApp app;
  Json doc = import_one(app, write_source(app, "x.pdf", pdf_content("x")));
  // Removal aims at the file being gone, so a copy that is already missing counts as done.
  // Otherwise such a document could not be removed from the library.
  fs::remove(doc["filePath"].get<std::string>());
  EXPECT_EQ(app.ok("remove_document", {{"id", doc["id"]}}), Json(nullptr));
}

TEST(DocumentMeta, CoalescesGivenFields) {
  TestApp app;
  std::string id = import_one(app, write_source(app, "m.pdf", pdf_content("m")))["id"];
  struct Step {
    Json args;
    Json title, authors, page_count;
  };
  // The steps build on each other. A field that is left out or null keeps its value, while an
  // empty string is a value: the last step blanks the title but keeps author "A" and 12 pages.
  const Step steps[] = {
      {{{"title", "T"}, {"authors", "A"}}, "T", "A", nullptr},
      {{{"pageCount", 12}}, "T", "A", 12},
      {{{"title", ""}, {"authors", nullptr}}, "", "A", 12},
  };
  for (const Step& step : steps) {
    Json args = step.args;
    args["id"] = id;
    EXPECT_EQ(app.ok("update_document_meta", args), Json(nullptr));
    Json doc = app.ok("get_document", {{"id", id}});
    EXPECT_EQ(doc["title"], step.title);
    EXPECT_EQ(doc["authors"], step.authors);
    EXPECT_EQ(doc["pageCount"], step.page_count);
  }
  // Changing an unknown document succeeds and does nothing, unlike removing it or saving its
  // cover, which answer "not found".
  EXPECT_EQ(app.ok("update_document_meta", {{"id", "nobody"}, {"title", "x"}}), Json(nullptr));
}

TEST(MarkDocumentOpened, StampsStrictlyIncreaseAndNeedMembership) {
  TestApp app;
  std::string id = import_one(app, write_source(app, "o.pdf", pdf_content("o")))["id"];
  std::string nb = app.ok("create_notebook", {{"title", "N"}})["id"];
  std::string other = app.ok("create_notebook", {{"title", "Other"}})["id"];
  // The document and the notebook both exist; what is missing is the link between them, and the
  // text names both ids.
  EXPECT_EQ(app.rejected("mark_document_opened", {{"id", id}, {"notebookId", nb}}),
            "invalid input: document " + id + " is not attached to notebook " + nb);
  app.ok("attach_document_to_notebook", {{"notebookId", nb}, {"documentId", id}});
  int64_t before = now_millis();
  int64_t first = app.ok("mark_document_opened", {{"id", id}, {"notebookId", nb}});
  int64_t second = app.ok("mark_document_opened", {{"id", id}, {"notebookId", nb}});
  EXPECT_GE(first, before);
  // Two calls can fall within one millisecond, so the clock alone would not keep the stamps apart.
  // The order of last opened documents relies on the second being greater.
  EXPECT_GT(second, first);
  // A stored stamp ahead of the clock: the next one is still above it.
  int64_t future = now_millis() + 1000000;
  // Places the stored stamp about 1000 seconds ahead, as after a clock that was set back. The next
  // stamp is the stored one plus 1, not the current time.
  exec(app, "UPDATE documents SET last_opened_at = " + std::to_string(future));
  EXPECT_EQ(app.ok("mark_document_opened", {{"id", id}, {"notebookId", nb}}), future + 1);
  // A failed stamp changes nothing.
  app.rejected("mark_document_opened", {{"id", id}, {"notebookId", other}});
  // The refused call must leave both values as they were: the stamp, and the notebook in which the
  // document was last opened.
  Json doc = app.ok("get_document", {{"id", id}});
  EXPECT_EQ(doc["lastOpenedAt"], future + 1);
  EXPECT_EQ(count(app, "SELECT count(*) FROM documents WHERE last_notebook_id = '" + nb + "'"), 1);
}

TEST(DocumentCover, SavedReplacedAndReadFromMetadata) {
  TestApp app;
  std::string id = import_one(app, write_source(app, "c.pdf", pdf_content("c")))["id"];
  // The bytes are stored as given: three arbitrary ones are accepted, so the command does not test
  // for a real PNG.
  app.ok("save_document_cover", {{"id", id}, {"png", {1, 2, 3}}});
  app.ok("save_document_cover", {{"id", id}, {"png", {4, 5}}});
  Json doc = app.ok("get_document", {{"id", id}});
  // The file is named after the document, so a second save replaces the first and no old cover
  // stays behind. The metadata holds the bare file name, and the full path is formed when the
  // document is read.
  fs::path cover = app.data_dir() / "covers" / (id + ".png");
  EXPECT_EQ(doc["coverPath"], cover.string());
  EXPECT_EQ(read_file(cover), std::string("\x04\x05"));
  EXPECT_EQ(folder_names(cover.parent_path()), std::vector<std::string>{id + ".png"});
  EXPECT_EQ(count(app, "SELECT count(*) FROM documents WHERE metadata = '{\"cover\":\"" + id + ".png\"}'"), 1);

  EXPECT_EQ(app.rejected("save_document_cover", {{"id", "nobody"}, {"png", {1}}}), "not found: document nobody");
  // The refusal must not leave a file, since no row would lead to it and no removal would clear
  // it.
  EXPECT_FALSE(fs::exists(app.data_dir() / "covers" / "nobody.png"));

  // Each entry is SQL text, so strings bring their own quotes. They cover no metadata, JSON of the
  // wrong shape, a cover that is not a string, text that is not JSON, and a bare number. Any of
  // them means "no cover"; one damaged row must not make the whole list fail.
  const char* damaged[] = {"NULL", "'[]'", "'{}'", "'{\"cover\":5}'", "'not json'", "'\"x\"'", "7"};
  for (const char* metadata : damaged) {
    SCOPED_TRACE(metadata);
    exec(app, std::string("UPDATE documents SET metadata = ") + metadata);
    Json listed = app.ok("list_documents");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0]["coverPath"].is_null());
  }
}

TEST(DocumentList, NewestFirstWithLiveCardCounts) {
  TestApp app;
  std::string older = import_one(app, write_source(app, "older.pdf", pdf_content("1")))["id"];
  std::string newer = import_one(app, write_source(app, "newer.pdf", pdf_content("2")))["id"];
  // Two imports in a row can get the same time, so the older one is set back to 1 to make the
  // order certain.
  exec(app, "UPDATE documents SET added_at = 1 WHERE id = '" + older + "'");
  std::string nb1 = app.ok("create_notebook", {{"title", "a"}})["id"];
  std::string nb2 = app.ok("create_notebook", {{"title", "b"}})["id"];
  // The two live cards lie in different notebooks, so the count has to run over the whole library:
  // 2, without the soft-deleted third.
  insert_card(app, nb1, older);
  insert_card(app, nb2, older);
  insert_card(app, nb2, older, "9");  // soft-deleted: never counted
  Json listed = app.ok("list_documents");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], newer);
  EXPECT_EQ(listed[1]["id"], older);
  EXPECT_EQ(listed[1]["cardCount"], 2);
  // The count belongs to the list. Reading a single document answers 0 even though it has two live
  // cards.
  EXPECT_EQ(app.ok("get_document", {{"id", older}})["cardCount"], 0);
}

TEST(DocumentChapters, StoredListAndChunkOutlineFallback) {
  TestApp app;
  std::string id = import_one(app, write_source(app, "ch.pdf", pdf_content("ch")))["id"];
  // With neither stored chapters nor chunks, the fallback also finds nothing, and the answer is an
  // empty list and not an error.
  EXPECT_EQ(app.ok("list_document_chapters", {{"documentId", id}}), Json::array());

  // Chunks of the retrieval index, written as the chunk store would.
  struct Chunk {
    int ord;
    const char* heading;  // nullptr = NULL
    int start, end;
  };
  const Chunk chunks[] = {
      {0, nullptr, 1, 1},       // before any heading: in no section
      {1, "  Intro ", 1, 2},    // starts "Intro"
      {2, "", 2, 2},            // blank: extends
      {3, "Intro", 3, 3},       // same heading: extends
      {4, "\u00a0Body", 4, 6},  // new section
      {5, nullptr, 5, 5},       // extends without lowering the end
  };
  for (const Chunk& c : chunks) {
    // A missing heading must become the SQL word NULL without quotes, to stay distinct from the
    // empty heading of chunk 2. Both extend the section before them.
    std::string heading = c.heading ? "'" + std::string(c.heading) + "'" : "NULL";
    exec(app, "INSERT INTO document_chunks (id, document_id, ord, page_start, page_end, text, heading) VALUES ('" +
                  new_uuid_v7() + "', '" + id + "', " + std::to_string(c.ord) + ", " + std::to_string(c.start) +
                  ", " + std::to_string(c.end) + ", 'text', " + heading + ")");
  }
  // "Intro" joins chunks 1 to 3: pages 1 to 3, and `ord` is that of its first chunk. "Body" joins
  // chunks 4 and 5. It keeps 6 as its end although chunk 5 ends on page 5, so the end is the
  // highest page seen and not the last. Headings are compared after trimming, which includes the
  // no-break space.
  Json outline = Json::array({{{"heading", "Intro"}, {"pageStart", 1}, {"pageEnd", 3}, {"ord", 1}, {"chunks", 3}},
                              {{"heading", "Body"}, {"pageStart", 4}, {"pageEnd", 6}, {"ord", 4}, {"chunks", 2}}});
  EXPECT_EQ(app.ok("list_document_chapters", {{"documentId", id}}), outline);

  // The input is out of order, with loose spacing and a blank title, so sorting, tidying and
  // dropping are tested together.
  Json input = Json::array({{{"title", "  Part  One "}, {"unitStart", 1}},
                            {{"title", "Appendix"}, {"unitStart", 110}},
                            {{"title", ""}, {"unitStart", 50}},
                            {{"title", "Two"}, {"unitStart", 40}}});
  auto section = [](const char* heading, int start, int end, int ord) {
    return Json({{"heading", heading}, {"pageStart", start}, {"pageEnd", end}, {"ord", ord}, {"chunks", 0}});
  };
  // Each chapter ends one unit before the next begins: 40 - 1 = 39 and 110 - 1 = 109, and the last
  // ends at the unit count, 120. The blank title at 50 is dropped before the ends are worked out,
  // otherwise "Two" would end at 49. `ord` is numbered anew after sorting, and `chunks` is 0 for
  // stored chapters.
  Json stored =
      Json::array({section("Part One", 1, 39, 0), section("Two", 40, 109, 1), section("Appendix", 110, 120, 2)});
  for (int round = 0; round < 2; ++round) {  // the same input twice leaves one list
    EXPECT_EQ(app.ok("set_document_chapters", {{"documentId", id}, {"chapters", input}, {"unitCount", 120}}),
              Json(nullptr));
    EXPECT_EQ(app.ok("list_document_chapters", {{"documentId", id}}), stored);
  }
  // An empty list clears the stored chapters, so the outline answers again.
  app.ok("set_document_chapters", {{"documentId", id}, {"chapters", Json::array()}, {"unitCount", 120}});
  // The chunks were untouched while stored chapters hid them, so the same outline comes back.
  EXPECT_EQ(app.ok("list_document_chapters", {{"documentId", id}}), outline);

  // Rows for an unknown document fail on the foreign key and keep nothing.
  std::string text = app.rejected("set_document_chapters",
                                  {{"documentId", "nobody"}, {"chapters", input}, {"unitCount", 1}});
  EXPECT_EQ(text, "database error: FOREIGN KEY constraint failed");
  // The one entry has a blank title and is dropped, so no row is inserted and the foreign key has
  // nothing to object to. The unknown document therefore goes unnoticed and the call succeeds.
  EXPECT_EQ(app.ok("set_document_chapters", {{"documentId", "nobody"},
                                             {"chapters", Json::array({{{"title", " "}, {"unitStart", 1}}})},
                                             {"unitCount", 1}}),
            Json(nullptr));
}

}  // namespace
}  // namespace stackmere
