// Every kind of file the schemes serve leaves with its type in the header
// list WebKit reads, consistent with the bare type beside it.
#include "shell/scheme_headers.h"

#include <gtest/gtest.h>

#include <string>

#include "page_serving/mime.h"
#include "shell/fallback_page.h"

namespace stackmere::shell {
namespace {

// Checks the header list and the bare type together, as a scheme response uses them. The first
// test runs the types of many served files through response_headers and bare_mime_type; the other
// two pin down replacement and trimming. This helper collects the values of all type headers in
// any letter case, so a duplicate spelt differently is still counted.
std::vector<std::string> content_types_in(const HeaderList& headers) {
  std::vector<std::string> values;
  for (const auto& [name, value] : headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "content-type") values.push_back(value);
  }
  return values;
}

// Types come from the same mime_for_path and fallback_page_file that the page scheme uses, so a
// changed mapping there shows up here. The last case is a literal, because error texts have no
// file behind them.
TEST(SchemeHeaders, EveryServedFileKindCarriesItsType) {
  struct Case { std::string_view type; const char* bare; const char* what; };
  auto served = [](const char* path) { return mime_for_path(path); };
  const Case cases[] = {
      {served("index.html"), "text/html", "the page"},
      {served("assets/index-Ab12.css"), "text/css", "style sheet"},
      {served("assets/index-Ab12.js"), "text/javascript", "module script"},
      {served("assets/pdf.worker.min-Ab12.mjs"), "text/javascript", "worker"},
      {served("assets/openjpeg-Ab12.wasm"), "application/wasm", "wasm, compiled streaming"},
      {served("assets/inter-latin-wght-normal-Ab12.woff2"), "font/woff2", "font"},
      {served("assets/FoxitSans-Ab12.pfb"), "application/octet-stream", "PDF.js standard font"},
      {served("assets/LiberationSans-Regular-Ab12.ttf"), "font/ttf", "PDF.js substitute font"},
      {served("assets/UniGB-UCS2-H-Ab12.bcmap"), "application/octet-stream", "PDF.js CMap"},
      {served("favicon.svg"), "image/svg+xml", "icon"},
      {served("covers/0190.png"), "image/png", "cover"},
      {served("documents/abc.pdf"), "application/pdf", "stored PDF"},
      {served("documents/abc.epub"), "application/epub+zip", "stored EPUB"},
      {served("manifest.json"), "application/json", "JSON"},
      {fallback_page_file("index.html")->mime, "text/html", "stand-in page"},
      {fallback_page_file("fallback.js")->mime, "text/javascript", "stand-in script"},
      {"text/plain; charset=utf-8", "text/plain", "error text"},
  };
  // Stands in for the headers of a page response; neither is a type, so both must survive.
  const HeaderList page_extras = {{"Content-Security-Policy", "default-src 'self'"},
                                  {"X-Content-Type-Options", "nosniff"}};
  for (const auto& c : cases) {
    HeaderList headers = response_headers(c.type, page_extras);
    std::vector<std::string> types = content_types_in(headers);
    // An assertion, not an expectation, because types[0] below needs an element to exist.
    ASSERT_EQ(types.size(), 1u) << c.what;
    // The type is read back from the header and then, below, cut from the input; both must give
    // the same bare type.
    EXPECT_EQ(bare_mime_type(types[0]), c.bare) << c.what;
    EXPECT_EQ(bare_mime_type(c.type), c.bare) << c.what;
    // Two extras plus the added type make three headers.
    EXPECT_EQ(headers.size(), page_extras.size() + 1) << c.what << ": the other headers are kept";
  }
}

// The lower-case "content-type" must go although its spelling differs from the one added. Two
// headers go in and two come out; comparing whole lists also fixes the order, with the type first.
TEST(SchemeHeaders, AnEarlierTypeInTheListIsReplacedNotDoubled) {
  HeaderList headers = response_headers("image/png", {{"content-type", "text/html"}, {"Accept-Ranges", "bytes"}});
  EXPECT_EQ(headers, (HeaderList{{"Content-Type", "image/png"}, {"Accept-Ranges", "bytes"}}));
}

// Covers a parameter after ';', spaces on both sides, a value that needs no change, and an empty
// one, where the trimming loops must stop at once.
TEST(SchemeHeaders, BareTypeDropsParametersAndSpaces) {
  EXPECT_EQ(bare_mime_type("text/css; charset=utf-8"), "text/css");
  EXPECT_EQ(bare_mime_type(" application/wasm "), "application/wasm");
  EXPECT_EQ(bare_mime_type("image/png"), "image/png");
  EXPECT_EQ(bare_mime_type(""), "");
}

}  // namespace
}  // namespace stackmere::shell
