// Accessors of CommandArgs; see command.h.
#include "dispatch/command.h"

#include <stdexcept>
#include <string>

namespace stackmere {

const Json& CommandArgs::at(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end())
    throw std::logic_error("the body reads the argument `" + std::string(key) + "`, which its command does not declare");
  // A reference into `values_`, not a copy: it must not outlive this CommandArgs.
  return *it;
}

std::optional<std::string> CommandArgs::opt_str(std::string_view key) const {
  const Json& v = at(key);
  // Tests for a string, not for null as the other opt_ accessors do: a number here reads as none,
  // whereas opt_integer on a string throws.
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<int64_t> CommandArgs::opt_integer(std::string_view key) const {
  const Json& v = at(key);
  if (v.is_null()) return std::nullopt;
  return v.get<int64_t>();
}

std::optional<uint64_t> CommandArgs::opt_unsigned(std::string_view key) const {
  const Json& v = at(key);
  if (v.is_null()) return std::nullopt;
  // get() does no range check: a stored -1 would come out as 18446744073709551615.
  return v.get<uint64_t>();
}

std::optional<double> CommandArgs::opt_number(std::string_view key) const {
  const Json& v = at(key);
  if (v.is_null()) return std::nullopt;
  // A JSON integer converts too: 3 is returned as 3.0.
  return v.get<double>();
}

std::optional<bool> CommandArgs::opt_bool(std::string_view key) const {
  const Json& v = at(key);
  if (v.is_null()) return std::nullopt;
  return v.get<bool>();
}

}  // namespace stackmere
