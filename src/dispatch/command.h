// What a command body sees: its validated arguments and the application states.
//
// The dispatcher reads and checks every JSON argument against the command
// table before a body runs, so the accessors below cannot fail for a declared
// argument: a required one is present with the right JSON type, an optional
// one is either that type or null ("none"). Records (and lists of records)
// arrive normalised: always an object, every declared field present, null
// where the page gave none, array-form records turned into objects.
//
// Threading: a body runs on the command thread (sync) or a pool thread
// (async); it locks `state().db` itself, for as long as its table row says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "dispatch/dispatcher.h"

namespace stackmere {

class CommandArgs {
 public:
  CommandArgs() = default;
  explicit CommandArgs(Json values) : values_(std::move(values)) {}

  // The value under `key`, null when the call gave none. Every declared key
  // is present (the dispatcher fills in null), so a key that is missing was
  // never declared by the command's row: a fault of the body (a mistyped or
  // forgotten key), which throws std::logic_error naming the key instead of
  // reading as none. The dispatcher turns that into the end of the program
  // for a synchronous command and a rejected call for an asynchronous one,
  // so a test that runs the body cannot miss it.
  const Json& at(std::string_view key) const;

  std::string str(std::string_view key) const { return at(key).get<std::string>(); }
  std::optional<std::string> opt_str(std::string_view key) const;
  int64_t integer(std::string_view key) const { return at(key).get<int64_t>(); }
  std::optional<int64_t> opt_integer(std::string_view key) const;
  std::optional<uint64_t> opt_unsigned(std::string_view key) const;
  double number(std::string_view key) const { return at(key).get<double>(); }
  std::optional<double> opt_number(std::string_view key) const;
  bool boolean(std::string_view key) const { return at(key).get<bool>(); }
  std::optional<bool> opt_bool(std::string_view key) const;
  std::vector<std::string> str_list(std::string_view key) const { return at(key).get<std::vector<std::string>>(); }
  // A byte list arrives as one binary value (args.h), never an array of numbers.
  const std::vector<uint8_t>& bytes(std::string_view key) const { return at(key).get_binary(); }

  // All validated arguments as one object, keys in declared order.
  const Json& all() const { return values_; }

 private:
  Json values_ = Json::object();
};

// The states handed to a body (AppState "state", LlmState "llmState" and the
// event hub "events", as the table's dump names them).
struct CommandContext {
  AppState& state;
  LlmState& llm;
  EventHub& events;
};

using CommandBody = Result<Reply> (*)(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere
