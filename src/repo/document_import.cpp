// See document_import.h.
#include "repo/document_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "base/ids.h"
#include "base/nul_free_path.h"
#include "base/program_end.h"
#include "base/sha256.h"
#include "repo/document_content.h"
#include "repo/document_files.h"

namespace stackmere::repo {

namespace fs = std::filesystem;

namespace {

// The last component of a path written with '/' separators: trailing
// separators are ignored, and "." and ".." name no file.
std::optional<std::string_view> last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// The position of the full stop that starts the extension, if there is one.
std::optional<size_t> extension_dot(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Status insert_document_row(db::Connection& conn, const std::string& id, const std::string& kind,
                           const std::string& title, const std::string& hash, const std::string& file_name) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.prepare("INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  stmt.bind(1, id).bind(2, kind).bind(3, title).bind(4, hash).bind(5, file_name).bind(6, now_millis());
  return stmt.run();
}

}  // namespace

Json import_result_json(const ImportResult& result) {
  Json out = Json::object();
  out["document"] = document_json(result.document);
  out["duplicate"] = result.duplicate;
  return out;
}

std::optional<std::string> document_kind_for_path(std::string_view path) {
  auto name = last_component(path);
  if (!name) return std::nullopt;
  auto dot = extension_dot(*name);
  if (!dot) return std::nullopt;
  std::string ext = ascii_lower(name->substr(*dot + 1));
  if (ext == "pdf" || ext == "epub") return ext;
  return std::nullopt;
}

std::string title_for_path(std::string_view path) {
  auto name = last_component(path);
  if (!name) return "Untitled";
  auto dot = extension_dot(*name);
  return std::string(dot ? name->substr(0, *dot) : *name);
}

Result<std::string> sha256_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return AppError::io_errno(errno);
  Sha256 digest;
  std::vector<unsigned char> buffer(65536);
  while (true) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return AppError::io_errno(err);
    }
    digest.update(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return digest.hex_digest();
}

namespace {

// Linux allows any bytes in a file name, but a path reaches the import as
// Unicode text: a dropped or picked name that is not UTF-8 comes with U+FFFD
// in place of its odd bytes and names no file. Said so, with the name,
// rather than as a bare "No such file or directory"; a name that truly holds
// U+FFFD exists and is imported as any other.
Status refuse_name_lost_on_the_way(const std::string& path) {
  if (path.find("\xEF\xBF\xBD") == std::string::npos) return {};
  std::error_code ec;
  if (fs::exists(fs::path(path), ec) || ec) return {};  // another failure is reported where it happens
  return AppError::invalid_input(
      "the file name is not valid UTF-8, so it cannot be opened from here; rename the file and import it again: " +
      path);
}

}  // namespace

Result<StagedImport> stage_document_import(const fs::path& data_dir, const std::string& path,
                                           const std::atomic<bool>* ending) {
  SM_TRY(refuse_nul_in_path(path, "file"));
  std::optional<std::string> kind = document_kind_for_path(path);
  if (!kind) return AppError::invalid_input("unsupported file type: " + path);
  SM_TRY(refuse_name_lost_on_the_way(path));
  const bool pdf = *kind == "pdf";
  if (!pdf) SM_TRY(check_epub_archive(path));

  fs::path folder = documents_dir(data_dir);
  SM_TRY(ensure_dir(folder));
  // The file is hashed while it is copied, so it is read once; the copy is
  // named, or dropped as a duplicate, once the hash is known. The same read
  // looks for the PDF marker and stops as soon as the head shows it missing.
  Sha256 digest;
  PdfMarkerScan marker;
  SM_TRY_ASSIGN(std::unique_ptr<StagedCopy> copy,
                stage_copy(path, folder, [&](const uint8_t* data, size_t size) -> Status {
                  // A gigabyte takes minutes on a loaded machine; a closed
                  // window must not wait for it.
                  SM_TRY(unless_program_ending(ending));
                  digest.update(data, size);
                  if (!pdf) return {};
                  marker.feed(data, size);
                  if (marker.settled() && !marker.found()) return not_a_pdf(path);
                  return {};
                }));
  if (pdf && !marker.found()) return not_a_pdf(path);  // shorter than the marker's window
  StagedImport staged{path, *kind, digest.hex_digest(), std::move(copy)};
  // The flush takes as long again as a part of the copy, so it is done here,
  // before the database is needed, unless the copy is to be dropped for a
  // stored one (re-importing a library flushes nothing). A kill or the
  // program's end around it leaves only the working file.
  SM_TRY(unless_program_ending(ending));
  std::error_code absent;
  if (!fs::exists(folder / (staged.hash + "." + staged.kind), absent)) SM_TRY(staged.copy->flush());
  SM_TRY(unless_program_ending(ending));
  return staged;
}

Result<ImportResult> record_document_import(db::Connection& conn, const fs::path& data_dir, StagedImport& staged) {
  const fs::path folder = documents_dir(data_dir);
  const std::string& hash = staged.hash;
  SM_TRY_ASSIGN(std::optional<Document> existing, find_document_by_hash(conn, data_dir, hash));
  if (existing) {
    // Its stored copy may have gone behind the program's back; bringing the
    // same content in again puts it back. A copy that is there stays as it is.
    if (is_stored_document_name(existing->file_name) && existing->file_name.compare(0, hash.size(), hash) == 0) {
      SM_TRY(staged.copy->place(folder / existing->file_name));
    }
    return ImportResult{std::move(*existing), true};
  }

  std::string file_name = hash + "." + staged.kind;
  // An existing copy (left by a failed insert or an earlier removal) holds
  // this content in full: only complete copies ever get this name.
  SM_TRY(staged.copy->place(folder / file_name));

  std::string id = new_uuid_v7();
  SM_TRY(insert_document_row(conn, id, staged.kind, title_for_path(staged.path), hash, file_name));
  SM_TRY_ASSIGN(Document doc, load_document(conn, data_dir, id));
  return ImportResult{std::move(doc), false};
}

Result<ImportResult> import_document_file(db::Connection& conn, const fs::path& data_dir, const std::string& path,
                                          const std::atomic<bool>* ending) {
  SM_TRY_ASSIGN(StagedImport staged, stage_document_import(data_dir, path, ending));
  return record_document_import(conn, data_dir, staged);
}

}  // namespace stackmere::repo
