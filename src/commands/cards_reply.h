// Reply shapes shared by the card command bodies: a Status answered as JSON
// null, and a list of records answered as a JSON array.
#pragma once

#include <utility>
#include <vector>

#include "dispatch/command.h"

namespace stackmere::commands::card_replies {

inline Result<Reply> null_or_error(Status status) {
  if (!status.ok()) return status.take_error();
  return Reply::json(nullptr);
}

template <class T, class ToJson>
Json json_list(const std::vector<T>& items, ToJson to_json) {
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(items.size());
  for (const T& item : items) list.push_back(to_json(item));
  return list;
}

}  // namespace stackmere::commands::card_replies
