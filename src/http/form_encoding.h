// Form encoding (application/x-www-form-urlencoded) of request bodies and
// query pairs.
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stackmere::http {

// Appends `s` to `out` form-encoded: ASCII letters, digits and "*-._" as
// they are, a space as "+", every other byte as %XX in upper-case hex.
void append_form_encoded(std::string& out, std::string_view s);

// Appends byte `b` as "%XX" in upper-case hex, the escape both form and URL
// encoding write.
void append_percent_escape(std::string& out, unsigned char b);

// Form encoding of ordered pairs (a space becomes "+"): "a=1&b=x+y".
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace stackmere::http
