// The per-run secret of serve mode: every command, asset and event request
// must carry it, so other local programs (and web pages that reach
// 127.0.0.1) cannot drive the backend.
#pragma once

#include <string>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::serve {

// 32 random bytes from OpenSSL's generator as 64 lower-case hex digits.
// Fails (Io) only if the generator cannot be seeded. Any thread.
Result<std::string> make_token();

// Whether `given` equals `expected`, in time that does not depend on where
// they differ. Any thread.
bool token_matches(std::string_view given, std::string_view expected);

}  // namespace stackmere::serve
