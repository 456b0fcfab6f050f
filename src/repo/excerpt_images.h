// Excerpt images: PNG files in the `images` folder of the data directory, one
// per image a reader captured. The file name is a new UUIDv7 + ".png", always
// made here, never taken from the page; it is the only reference a card keeps
// (cards.excerpt_image). Files are never removed by this module.
//
// Threading: any thread; touches no database and takes no lock (each call
// writes only its own new file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/app_error.h"

namespace stackmere::repo {

// The folder under the data directory. Persisted layout: do not rename.
inline constexpr char kImagesFolder[] = "images";

// Creates the images folder when missing and stores the bytes as received
// under a new name; returns the bare file name. The bytes go to a temporary
// file first and are renamed into place, so a failure (an Io error) leaves no
// partial image under a real name.
Result<std::string> store_excerpt_image(const std::filesystem::path& data_dir, const std::vector<uint8_t>& bytes);

}  // namespace stackmere::repo
