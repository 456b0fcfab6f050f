/*
 * Pins the exact wording AppError produces for the kinds of failure tabled here, and the JSON form
 * of one.
 */
#include "base/app_error.h"

#include <gtest/gtest.h>

namespace stackmere {
namespace {

TEST(AppError, DisplayTextsCarryTheirKindsPrefix) {
  struct Case { AppError error; const char* text; };
  // Both translation rows expect the same text, so a rate limit cannot be told from the message
  // alone.
  const Case cases[] = {
      {AppError::database("UNIQUE constraint failed: documents.file_hash"),
       "database error: UNIQUE constraint failed: documents.file_hash"},
      {AppError::io_errno(ENOENT), "io error: No such file or directory (os error 2)"},
      {AppError::not_found("card x"), "not found: card x"},
      {AppError::invalid_input("bad"), "invalid input: bad"},
      {AppError::translation("t"), "translation service error: t"},
      {AppError::translation_rate_limited("t"), "translation service error: t"},
      {AppError::speech("s"), "speech service error: s"},
      {AppError::model("m"), "model error: m"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(AppError, RejectionIsOneJsonString) {
  Json value = AppError::not_found("card 1").to_json();
  ASSERT_TRUE(value.is_string());
  // The escaped quotes are the ones dump() puts around a JSON string; the message itself has none.
  EXPECT_EQ(value.dump(), "\"not found: card 1\"");
}

}  // namespace
}  // namespace stackmere
