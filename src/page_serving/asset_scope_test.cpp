/*
 * Checks the asset lookup against a real directory tree, and the percent decoder it relies on by
 * itself. The fixture builds a throwaway data directory with files in the served folders, private
 * files beside them and symlinks leading both out of and into the scope. A table of URL paths then
 * runs through both lookup functions, which must agree: a path comes back only when the verdict is
 * Allowed.
 */
#include "page_serving/asset_scope.h"

#include <gtest/gtest.h>

#include <fstream>

#include "page_serving/percent_decoding.h"

namespace stackmere {
namespace {

namespace fs = std::filesystem;

// Gives each test its own tree. root_ is the temporary folder, and data_ is the data directory
// inside it, so that outside.txt can sit next to the data directory and beyond its reach.
class AssetScope : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() / ("asset-scope-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a folder of the same name, and its old symlinks would
    // make create_symlink throw.
    fs::remove_all(root_);
    fs::create_directories(root_);
    root_ = fs::canonical(root_);  // the expected paths below are canonical
    data_ = root_ / "com.stackmere.app";
    // The directories must come first, since opening an ofstream does not create missing parents.
    // documents-evil shares its first letters with documents, which catches a scope check that
    // compares plain string prefixes.
    for (const char* dir : {"documents", "covers", "images", "documents-evil", ".restore-pending",
                            "documents/sub"}) {
      fs::create_directories(data_ / dir);
    }
    for (const char* file : {"documents/book.pdf", "covers/c.png", "images/i.png", "documents-evil/x",
                             "stackmere.db", "llm.json", ".restore-pending/x", ".window-state.json"}) {
      std::ofstream(data_ / file) << "data";
    }
    std::ofstream(root_ / "outside.txt") << "secret";
    // The two links test opposite directions: link-out.pdf sits in a served folder but resolves
    // outside, while link-in.pdf resolves to a file in another served folder and is allowed under
    // the target's path.
    fs::create_symlink(root_ / "outside.txt", data_ / "documents" / "link-out.pdf");
    fs::create_symlink(data_ / "documents" / "book.pdf", data_ / "images" / "link-in.pdf");
  }
  // remove_all deletes symlinks themselves and does not follow them.
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path data_;
};

TEST_F(AssetScope, AdmitsOnlyRegularFilesInsideTheThreeFolders) {
  const std::string d = data_.string();
  struct Case { std::string url_path; AssetVerdict verdict; std::string resolved; };
  // "%2e%2e" decodes to ".." and climbs out of documents, so it is Refused. "%252e%252e" decodes
  // once to the literal name "%2e%2e", which stays inside documents and is merely Missing. A
  // nonexistent file outside the three folders is Refused, so the answer does not reveal whether
  // it exists.
  const Case cases[] = {
      {d + "/documents/book.pdf", AssetVerdict::Allowed, d + "/documents/book.pdf"},
      {d + "/covers/c.png", AssetVerdict::Allowed, d + "/covers/c.png"},
      {d + "/images/i.png", AssetVerdict::Allowed, d + "/images/i.png"},
      {d + "//documents///book.pdf", AssetVerdict::Allowed, d + "/documents/book.pdf"},
      {"/" + d + "/documents/book.pdf", AssetVerdict::Allowed, d + "/documents/book.pdf"},
      {d + "/documents/sub/../book.pdf", AssetVerdict::Allowed, d + "/documents/book.pdf"},
      {d + "/images/link-in.pdf", AssetVerdict::Allowed, d + "/documents/book.pdf"},
      {"%2F" + d.substr(1) + "%2Fdocuments%2Fbook.pdf", AssetVerdict::Allowed, d + "/documents/book.pdf"},
      {d + "/documents/../stackmere.db", AssetVerdict::Refused, ""},
      {d + "/documents/%2e%2e/stackmere.db", AssetVerdict::Refused, ""},
      {d + "/documents%2F..%2F..%2Foutside.txt", AssetVerdict::Refused, ""},
      {d + "/documents/link-out.pdf", AssetVerdict::Refused, ""},
      {d + "/documents-evil/x", AssetVerdict::Refused, ""},
      {d + "/stackmere.db", AssetVerdict::Refused, ""},
      {d + "/llm.json", AssetVerdict::Refused, ""},
      {d + "/.window-state.json", AssetVerdict::Refused, ""},
      {d + "/.restore-pending/x", AssetVerdict::Refused, ""},
      {d + "/documents", AssetVerdict::Refused, ""},
      {d + "/documents/sub", AssetVerdict::Refused, ""},
      {d + "/documents/missing.pdf", AssetVerdict::Missing, ""},
      {d + "/documents/%252e%252e/stackmere.db", AssetVerdict::Missing, ""},  // decoded once only
      {d + "/images/missing/../../stackmere.db", AssetVerdict::Refused, ""},
      {d + "/missing.pdf", AssetVerdict::Refused, ""},
      {d + "/documents/book.pdf%00.png", AssetVerdict::Refused, ""},
      {d + "/documents/bad%zzescape", AssetVerdict::Refused, ""},
      {d + "/documents/cut%4", AssetVerdict::Refused, ""},
      {"documents/book.pdf", AssetVerdict::Refused, ""},
      {"", AssetVerdict::Refused, ""},
  };
  for (const auto& c : cases) {
    AssetLookup lookup = look_up_asset(data_, c.url_path);
    EXPECT_EQ(lookup.verdict, c.verdict) << c.url_path;
    auto resolved = resolve_asset_path(data_, c.url_path);
    if (c.verdict == AssetVerdict::Allowed) {
      // ASSERT leaves the test at once, which keeps the next line from dereferencing an empty
      // optional.
      ASSERT_TRUE(resolved.has_value()) << c.url_path;
      EXPECT_EQ(resolved->string(), c.resolved) << c.url_path;
    } else {
      EXPECT_FALSE(resolved.has_value()) << c.url_path;
    }
  }
}

// A plus sign stays a plus sign, because this is path decoding and not form decoding.
TEST(PercentDecode, DecodesOnceAndRefusesBrokenEscapes) {
  struct Case { const char* in; std::optional<std::string> out; };
  const Case cases[] = {
      {"plain", "plain"},
      {"a%20b%2Fc%2f", "a b/c/"},
      {"%252e", "%2e"},
      {"a+b", "a+b"},
      {"%", std::nullopt},
      {"%4", std::nullopt},
      {"%g0", std::nullopt},
      {"end%", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
  // The explicit length of 3 is needed because a string built from a plain literal would stop at
  // the NUL. The decoder lets the NUL through, and refusing it is left to look_up_asset.
  EXPECT_EQ(percent_decode("a%00b"), std::string("a\0b", 3));
}

}  // namespace
}  // namespace stackmere
