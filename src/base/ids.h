// Row ids and times: UUID version 7 (time-ordered) in the 36-character
// lower-case hyphenated form, and the current time in Unix milliseconds.
//
// Threading: both may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace stackmere {

// Whole seconds × 1000 plus the sub-second nanoseconds / 1,000,000.
int64_t now_millis();

// A new UUIDv7: 48 bits of Unix milliseconds, then random bits (from
// OpenSSL's generator). Ids made by one process are strictly increasing,
// even within one millisecond.
std::string new_uuid_v7();

}  // namespace stackmere
