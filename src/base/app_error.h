// AppError: the one error every command body returns, and Result<T>, the value
// or error a fallible function hands back. Nothing here throws: errors travel
// as values up to the command layer, which turns them into the page's
// rejection text.
#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "base/json.h"

namespace stackmere {

// The eight kinds, in their fixed order. Each displays as a fixed prefix
// followed by its cause; the page shows that text as it stands.
enum class ErrorKind {
  Database,
  Io,
  NotFound,
  InvalidInput,
  Translation,
  TranslationRateLimited,
  Speech,
  Model,
};

class AppError {
 public:
  AppError(ErrorKind kind, std::string cause) : kind_(kind), cause_(std::move(cause)) {}

  // SQLite's own message for a failed statement or open, passed through.
  static AppError database(std::string sqlite_message) {
    return {ErrorKind::Database, std::move(sqlite_message)};
  }
  // The operating system's message followed by " (os error N)".
  static AppError io(const std::error_code& code) {
    return {ErrorKind::Io, code.message() + " (os error " + std::to_string(code.value()) + ")"};
  }
  // From errno, as left by a failed POSIX call.
  static AppError io_errno(int err) { return io(std::error_code(err, std::generic_category())); }
  static AppError not_found(std::string what) { return {ErrorKind::NotFound, std::move(what)}; }
  static AppError invalid_input(std::string what) { return {ErrorKind::InvalidInput, std::move(what)}; }
  static AppError model(std::string what) { return {ErrorKind::Model, std::move(what)}; }
  static AppError speech(std::string what) { return {ErrorKind::Speech, std::move(what)}; }
  static AppError translation(std::string what) { return {ErrorKind::Translation, std::move(what)}; }
  static AppError translation_rate_limited(std::string what) {
    return {ErrorKind::TranslationRateLimited, std::move(what)};
  }

  ErrorKind kind() const { return kind_; }
  const std::string& cause() const { return cause_; }

  // The display text: prefix + cause. Cannot fail.
  std::string message() const;
  // The rejection value of a failed command: one JSON string holding message().
  Json to_json() const { return Json(message()); }

 private:
  ErrorKind kind_;
  std::string cause_;
};

// A value or an AppError. Deliberately small: ok(), value(), error().
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(AppError error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const AppError& error() const { return std::get<1>(v_); }
  AppError&& take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, AppError> v_;
};

// Success without a value, or an AppError.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(AppError error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const AppError& error() const { return error_; }
  AppError&& take_error() { return std::move(error_); }

 private:
  AppError error_{ErrorKind::Io, ""};
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace stackmere

// Propagates a failed Result/Status from the current function.
//   SM_TRY(do_something());
//   SM_TRY_ASSIGN(auto rows, query_rows());
#define SM_CONCAT_INNER(a, b) a##b
#define SM_CONCAT(a, b) SM_CONCAT_INNER(a, b)
#define SM_TRY(expr)                                   \
  do {                                                 \
    auto&& sm_try_result_ = (expr);                    \
    if (!sm_try_result_.ok()) return sm_try_result_.take_error(); \
  } while (0)
#define SM_TRY_ASSIGN_IMPL(tmp, decl, expr)            \
  auto tmp = (expr);                                   \
  if (!tmp.ok()) return tmp.take_error();              \
  decl = std::move(tmp).value()
#define SM_TRY_ASSIGN(decl, expr) SM_TRY_ASSIGN_IMPL(SM_CONCAT(sm_try_tmp_, __LINE__), decl, expr)
