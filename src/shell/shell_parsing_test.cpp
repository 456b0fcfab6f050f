// The shell's small readers: dropped URI lists, page paths, asset URIs and
// dialog options.
#include <gtest/gtest.h>

#include <set>

#include "shell/asset_scheme.h"
#include "shell/dialog_options.h"
#include "shell/page_routes.h"
#include "shell/uri_list.h"

namespace stackmere::shell {
namespace {

// These tests feed literal input to the readers and compare complete results, so no window or main
// loop is needed. Table-driven tests stream the input into the failure message, and since they use
// EXPECT, the remaining rows still run after one fails. ASSERT is kept for results that later
// lines dereference or that the rest of a test builds on.
TEST(UriList, KeepsLocalFilePathsOnly) {
  // Lines here end in CR LF, in LF alone and, for the last one, in nothing, so each way a line can
  // end is exercised.
  std::string list =
      "# dragged from the file manager\r\n"
      "file:///home/ann/Books/A%20Tale.pdf\r\n"
      "\r\n"
      "https://example.com/remote.pdf\r\n"
      "file://localhost/tmp/b.epub\n"
      "  file:///tmp/%E2%82%AC.pdf  \n"
      "file:relative.pdf\n"
      "file:///tmp/last.pdf";
  // Escapes decode to raw bytes: %E2%82%AC becomes the three UTF-8 bytes of the euro sign. The
  // localhost host is accepted and leaves no trace in the path.
  std::vector<std::string> expected = {"/home/ann/Books/A Tale.pdf", "/tmp/b.epub", "/tmp/\xE2\x82\xAC.pdf",
                                       "/tmp/last.pdf"};
  EXPECT_EQ(paths_from_uri_list(list), expected);
  EXPECT_TRUE(paths_from_uri_list("").empty());
}

TEST(PageRoutes, MapsRequestsToEmbeddedFiles) {
  // The transparent comparator std::less<> lets find() take a string_view without building a
  // std::string.
  std::set<std::string, std::less<>> files = {"index.html", "assets/index-1a2b.js", "assets/pdf.worker.min.mjs",
                                              "favicon.svg"};
  auto has_file = [&files](std::string_view path) { return files.find(path) != files.end(); };
  struct Case {
    const char* request;
    std::optional<std::string> file;
  };
  // A missing name without an extension falls back to index.html, while a missing one with an
  // extension gives nullopt. Escapes are decoded before the lookup, so %2E%2E is refused as a
  // parent step, and an escape that cannot be decoded gives nullopt too.
  const Case cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/index-1a2b.js", "assets/index-1a2b.js"},
      {"/assets/pdf.worker.min.mjs", "assets/pdf.worker.min.mjs"},
      {"/favicon%2Esvg", "favicon.svg"},
      {"/library", "index.html"},                 // client-side routes
      {"/notebook/0190-abc", "index.html"},
      {"/assets/missing.js", std::nullopt},       // missing files are 404
      {"/notebook/x/missing.png", std::nullopt},
      {"/../index.html", std::nullopt},
      {"/assets/%2E%2E/index.html", std::nullopt},
      {"/bad%zz", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(page_file_for_request(c.request, has_file), c.file) << c.request;
}

TEST(PageRoutes, PolicyKeepsScriptsToTheAppItself) {
  std::string policy = kPageContentSecurityPolicy;
  EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos);
  // The opening quote is part of the search text, so the permitted 'wasm-unsafe-eval' does not
  // match it.
  EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self' asset: asset://localhost;"), std::string::npos);
}

TEST(AssetUri, YieldsTheEncodedAbsolutePath) {
  struct Case {
    const char* uri;
    const char* encoded;
  };
  // The result stays percent-encoded, with query and fragment cut off. The slash after the host is
  // dropped before an encoded path but kept when the path itself is written with plain slashes.
  const Case cases[] = {
      {"asset://localhost/%2Fdata%2Fdocuments%2Fa.pdf", "%2Fdata%2Fdocuments%2Fa.pdf"},
      {"asset://localhost/%2fdata%2fimages%2Fb.png?v=2", "%2fdata%2fimages%2Fb.png"},
      {"asset://localhost/data/covers/c.png#x", "/data/covers/c.png"},
      {"asset://localhost", ""},
      {"asset://otherhost/%2Fetc%2Fpasswd", ""},
      {"stackmere://app/index.html", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(asset_encoded_path(c.uri), c.encoded) << c.uri;
}

TEST(DialogOptions, ReadsMembersAndRejectsWrongTypes) {
  std::string error;
  auto options = parse_dialog_options(
      Json::parse(R"({"title":"Import","multiple":true,"filters":[{"name":"Books","extensions":["pdf",".EPUB"]}],
                      "defaultPath":"/tmp"})"),
      error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->title, "Import");
  EXPECT_TRUE(options->multiple);
  EXPECT_FALSE(options->directory);
  ASSERT_EQ(options->filters.size(), 1u);
  // The leading dot of ".EPUB" is removed but its case is kept; ignoring case is left to
  // extension_pattern.
  EXPECT_EQ(options->filters[0].extensions, (std::vector<std::string>{"pdf", "EPUB"}));
  EXPECT_EQ(options->default_path, "/tmp");

  ASSERT_TRUE(parse_dialog_options(Json::object(), error));
  ASSERT_TRUE(parse_dialog_options(Json::parse(R"({"title":null,"filters":null})"), error));

  for (const char* bad : {R"({"title":3})", R"({"multiple":"yes"})", R"({"filters":{}})",
                          R"({"filters":[{"name":"x"}]})", R"({"filters":[{"name":"x","extensions":[1]}]})",
                          R"({"defaultPath":false})", R"([])"}) {
    EXPECT_FALSE(parse_dialog_options(Json::parse(bad), error)) << bad;
    // Calling rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("invalid dialog options: ", 0), 0u) << bad;
  }
}

TEST(DialogOptions, ExtensionPatternsIgnoreLetterCase) {
  // Each letter becomes a two-case bracket, a digit stays as it is, and a lone "*" passes through
  // unchanged.
  EXPECT_EQ(extension_pattern("pdf"), "*.[pP][dD][fF]");
  EXPECT_EQ(extension_pattern("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(extension_pattern("*"), "*");
  // Glob characters of an extension match only themselves (found by fuzzing:
  // a backslash escaped the character after it).
  EXPECT_EQ(extension_pattern("a\\b*"), "*.[aA]\\\\[bB][*]");
}

}  // namespace
}  // namespace stackmere::shell
