// A listing of everything below a folder (relative path -> kind, size and
// modification time; folders by kind only), for tests that check an operation wrote nothing where
// it must not.
//
// Threading: any thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace stackmere::testing {

// Symbolic links are listed, not followed. Unreadable parts are skipped.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root);

}  // namespace stackmere::testing
