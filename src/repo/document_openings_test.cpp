// The document openings against the documents they mirror: each opening is
// stamped one past the latest opening the plain statement over `documents`
// finds, after openings, removals, direct changes, a rolled-back change and
// a refused opening.
#include "repo/document_openings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/ids.h"
#include "repo/documents.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

// The plain statement's latest opening, plus one: the stamp an opening must
// get while every opening lies ahead of the clock.
int64_t next_stamp_by_plain_statement(AppState& s) {
  const int64_t latest = testing::query_int(s, "SELECT max(last_opened_at) FROM documents");
  return latest == std::numeric_limits<int64_t>::max() ? latest : latest + 1;
}

TEST(DocumentOpenings, StampsOnePastTheLatestOpeningAsThePlainStatementFindsIt) {
  testing::TestApp app;
  AppState& s = app.state();
  const std::string nb = testing::insert_notebook(s, "N");
  const std::string a = testing::insert_document(s, "A");
  const std::string b = testing::insert_document(s, "B");
  const std::string c = testing::insert_document(s, "C");
  for (const std::string& doc : {a, b, c}) testing::attach_document(s, nb, doc);
  // Openings a day ahead of the clock, so each stamp is exactly one past.
  const int64_t ahead = now_millis() + 86'400'000;
  testing::exec_sql(s, "UPDATE documents SET last_opened_at = " + std::to_string(ahead + 5) + " WHERE id = '" + a +
                           "'; UPDATE documents SET last_opened_at = " + std::to_string(ahead + 2) + " WHERE id = '" +
                           c + "'");

  auto open = [&](const std::string& doc, const std::string& after) {
    SCOPED_TRACE("opening after " + after);
    const int64_t expected = next_stamp_by_plain_statement(s);
    auto conn = s.db.lock();
    Result<int64_t> stamp = stamp_document_opened(*conn, doc, nb);
    ASSERT_TRUE(stamp.ok()) << stamp.error().message();
    EXPECT_EQ(*stamp, expected);
  };
  open(b, "the seeding");  // builds the openings
  open(b, "an opening of the same document");
  {
    auto conn = s.db.lock();
    ASSERT_TRUE(purge_document(*conn, app.data_dir(), b).ok());
  }
  open(c, "the latest opened document removed");
  testing::exec_sql(s, "UPDATE documents SET last_opened_at = " + std::to_string(ahead + 100) + " WHERE id = '" + a +
                           "'");
  open(c, "a direct change");
  testing::exec_sql(s, "BEGIN; UPDATE documents SET last_opened_at = " + std::to_string(ahead + 1000) + "; ROLLBACK");
  open(a, "a rolled-back change");
  {
    auto conn = s.db.lock();
    Result<int64_t> refused = stamp_document_opened(*conn, a, new_uuid_v7());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message().rfind("invalid input: document " + a + " is not attached to notebook ", 0), 0u);
  }
  open(c, "a refused opening");
  testing::exec_sql(s, "UPDATE documents SET last_opened_at = " +
                           std::to_string(std::numeric_limits<int64_t>::max()) + " WHERE id = '" + a + "'");
  open(c, "an opening at the largest time");
}

}  // namespace
}  // namespace stackmere::repo
