// Small helpers for writing records as the page reads them: an absent optional
// value is JSON null, and so is a float that is not finite (NaN and the
// infinities have no JSON form). Appending keeps the keys in the order the
// record declares them.
//
// Threading: pure functions, any thread.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/json.h"

namespace stackmere::repo {

inline Json json_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

inline Json json_number(const std::optional<double>& value) {
  return value ? json_number(*value) : Json(nullptr);
}

inline Json json_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

inline Json json_text(std::optional<std::string>&& value) {
  return value ? Json(std::move(*value)) : Json(nullptr);
}

// Appends key/value to a JSON object without the duplicate-key search of
// operator[]: records are built once, key by key, in declaration order.
inline void append_field(Json& object, const char* key, Json value) {
  auto& fields = object.get_ref<Json::object_t&>();
  static_cast<Json::object_t::Container&>(fields).emplace_back(key, std::move(value));
}

}  // namespace stackmere::repo
