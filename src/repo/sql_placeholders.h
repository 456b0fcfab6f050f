// Numbered parameters for an IN list: the texts "?3", "?4", … that a
// statement binds its ids to. Values are always bound, never written into
// the statement text.
//
// Threading: pure function, any thread.
#pragma once

#include <string>
#include <vector>

namespace stackmere::repo {

// "?{n}" for each n from `start` up to `end`, `end` excluded (empty when
// end <= start). Callers join them with "," and no space.
std::vector<std::string> sql_placeholders(int start, int end);

// The placeholders from `start` for `count` values, joined with ",".
std::string joined_placeholders(int start, size_t count);

}  // namespace stackmere::repo
