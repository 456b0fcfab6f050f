// Lists of ids bound to a statement as one parameter: the ids travel as one
// JSON array text and the statement reads them back with json_each, so a
// list of any length needs one parameter (SQLite caps the number of
// parameters of a statement) and no statement text is built from the ids.
//
//   "WHERE c.document_id IN " + in_id_list(3)   with   stmt.bind(3, id_list_json(ids))
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <vector>

namespace stackmere::repo {

// "(SELECT value FROM json_each(?N))": the set of ids bound at parameter N.
std::string in_id_list(int parameter);

// The value to bind at that parameter: the ids as one compact JSON array.
std::string id_list_json(const std::vector<std::string>& ids);

}  // namespace stackmere::repo
