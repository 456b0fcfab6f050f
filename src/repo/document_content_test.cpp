// The PDF marker scan over the blocks the import reads: wherever the blocks
// split the head, the verdict is the one for the whole head.
#include "repo/document_content.h"

#include <gtest/gtest.h>

#include <string>

namespace stackmere::repo {
namespace {

TEST(PdfMarkerScan, SameVerdictWhereverTheBlocksSplit) {
  struct Case {
    const char* what;
    std::string head;
    bool found;
  };
  const Case cases[] = {
      {"at the start", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj", true},
      {"after leading bytes", std::string(700, '\0') + "%PDF-2.0", true},
      {"ending at the 1,024th byte", std::string(1019, 'x') + "%PDF-", true},
      {"one byte too late", std::string(1020, 'x') + "%PDF-", false},
      {"a near miss", "%PDF 1.7 %PDF_ %pdf-", false},
      {"no bytes", "", false},
  };
  for (const Case& c : cases) {
    for (size_t block : {size_t{1}, size_t{3}, size_t{512}, size_t{65536}}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
      PdfMarkerScan scan;
      const auto* bytes = reinterpret_cast<const uint8_t*>(c.head.data());
      for (size_t at = 0; at < c.head.size(); at += block) scan.feed(bytes + at, std::min(block, c.head.size() - at));
      EXPECT_EQ(scan.found(), c.found);
      // Once 1,024 bytes went by, more bytes cannot change the verdict.
      if (c.head.size() >= 1024) {
        EXPECT_TRUE(scan.settled());
        const std::string more = "%PDF-1.7";
        scan.feed(reinterpret_cast<const uint8_t*>(more.data()), more.size());
        EXPECT_EQ(scan.found(), c.found);
      }
    }
  }
}

}  // namespace
}  // namespace stackmere::repo
