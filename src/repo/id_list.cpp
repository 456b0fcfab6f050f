// See id_list.h.
#include "repo/id_list.h"

#include "base/json.h"

namespace stackmere::repo {

// SQLite numbers parameters from 1, so `parameter` must be at least 1.
std::string in_id_list(int parameter) { return "(SELECT value FROM json_each(?" + std::to_string(parameter) + "))"; }

// An empty list becomes [], which yields no rows, so IN matches nothing.
std::string id_list_json(const std::vector<std::string>& ids) { return Json(ids).dump(); }

}  // namespace stackmere::repo
