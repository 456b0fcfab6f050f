// Mapping libzip's error codes to the archive error texts; see zip_errors.h.
#include "backup/zip_errors.h"

namespace stackmere::backup {

namespace {

// libzip's short text for a code, without any system detail.
std::string zip_reason(int zip_code) {
  zip_error_t error;
  zip_error_init_with_code(&error, zip_code);
  // The text belongs to `error`, so it is copied into a string before zip_error_fini frees it.
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return reason;
}

}  // namespace

AppError archive_error(const std::string& description) {
  return AppError::invalid_input("backup archive error: " + description);
}

std::string describe_zip_error(int zip_code) {
  switch (zip_code) {
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_SEEK:
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE:
    case ZIP_ER_TELL:
      return "i/o error";
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_MULTIDISK:
      return "unsupported Zip archive: " + zip_reason(zip_code);
    case ZIP_ER_NOENT:
      return "specified file not found in archive";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "provided password is incorrect";
    default:
      // Codes not listed above also end here with libzip's wording, as in "invalid Zip archive:
      // Not a zip archive".
      return "invalid Zip archive: " + zip_reason(zip_code);
  }
}

AppError archive_error(const zip_error_t* error) {
  return archive_error(describe_zip_error(zip_error_code_zip(error)));
}

AppError archive_write_error(const zip_error_t* error) {
  const int system = zip_error_code_system(error);
  // The system number is an errno only for the ZIP_ET_SYS type; for zlib errors the same field
  // holds a zlib code. A zero errno would read as success, so it falls through to the archive
  // text.
  if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0) return AppError::io_errno(system);
  return archive_error(error);
}

Result<zip_source_t*> function_source(zip_source_callback callback, void* self) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(callback, self, &error);
  if (source == nullptr) {
    // The failure is built while `error` still holds its codes; fini comes after, on this path as
    // on the other.
    AppError failure = archive_write_error(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  // The caller now owns the source and must free it unless a libzip call takes it over.
  return source;
}

}  // namespace stackmere::backup
