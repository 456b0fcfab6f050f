// Where an archive entry may be extracted, decided from its name alone: the
// name is normalised lexically ("." and empty components dropped, ".."
// taking back one component) and refused when it is empty, absolute, holds
// a NUL byte, or would lead out of the folder it is extracted into.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stackmere::backup {

struct EntryPath {
  std::string relative;  // components joined with "/", never empty
  bool is_folder;        // the name ended with "/"
};

// The normalised path, or none when the name is refused.
std::optional<EntryPath> normalise_entry_name(std::string_view name);

}  // namespace stackmere::backup
