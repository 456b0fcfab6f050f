// Display texts of AppError. The prefixes are shown to the user and matched by
// the page; they must not change.
#include "base/app_error.h"

namespace stackmere {

namespace {
const char* prefix_of(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Database: return "database error: ";
    case ErrorKind::Io: return "io error: ";
    case ErrorKind::NotFound: return "not found: ";
    case ErrorKind::InvalidInput: return "invalid input: ";
    case ErrorKind::Translation:
    case ErrorKind::TranslationRateLimited: return "translation service error: ";
    case ErrorKind::Speech: return "speech service error: ";
    case ErrorKind::Model: return "model error: ";
  }
  return "";
}
}  // namespace

std::string AppError::message() const { return prefix_of(kind_) + cause_; }

}  // namespace stackmere
