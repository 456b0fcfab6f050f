// The texts with which backup and restore report archive faults. libzip's own
// messages are not shown as they stand: each libzip error code is mapped to
// one of the five descriptions the page knows ("i/o error", "invalid Zip
// archive: …", "unsupported Zip archive: …", "specified file not found in
// archive", "provided password is incorrect"). Also where the archive's own
// sources are made, since their one failure is such a fault.
//
// Threading: pure functions; any thread.
#pragma once

#include <zip.h>

#include <string>

#include "base/app_error.h"

namespace stackmere::backup {

// InvalidInput "backup archive error: " + description.
AppError archive_error(const std::string& description);

// The description of a libzip error code (ZIP_ER_*).
std::string describe_zip_error(int zip_code);

// archive_error(describe_zip_error(code of `error`)).
AppError archive_error(const zip_error_t* error);

// For faults while the archive is written: an operating-system failure
// (reading a source file, writing or renaming the archive) becomes the Io
// error with the system's text; anything else is archive_error.
AppError archive_write_error(const zip_error_t* error);

// A libzip source served by `callback` with `self`; its failure as
// archive_write_error.
Result<zip_source_t*> function_source(zip_source_callback callback, void* self);

}  // namespace stackmere::backup
