// See page_scheme.h. Embedded files are decompressed per request; they are
// small (the page's chunks) and WebKit caches what it needs.
#include "shell/page_scheme.h"

#include <string>

#include "page_serving/mime.h"
#include "page_serving/page_files.h"
#include "shell/bridge_protocol.h"
#include "shell/fallback_page.h"
#include "shell/page_routes.h"
#include "shell/scheme_response.h"

namespace stackmere::shell {
namespace {

// Answers page requests from the embedded files, or from the fallback page when none are embedded.
// on_page_request cuts the URI down to a path, lets page_file_for_request choose a file, and hands
// its bytes to finish_with_content, which adds these headers. They depend on the chosen file, not
// on the URL, so a client-side route answered with index.html is marked no-cache too.
HeaderList page_headers(std::string_view path) {
  HeaderList headers = {{"Content-Security-Policy", kPageContentSecurityPolicy},
                        {"X-Content-Type-Options", "nosniff"}};
  if (path == "index.html") headers.emplace_back("Cache-Control", "no-cache");
  return headers;
}

void finish_with_content(WebKitURISchemeRequest* request, std::string_view path, std::string content,
                         std::string_view mime) {
  // The content moves to the heap because the stream may be read after this function returns. The
  // GBytes owns the string and deletes it with its last reference.
  auto* owned = new std::string(std::move(content));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  int64_t length = static_cast<int64_t>(g_bytes_get_size(bytes));
  finish_scheme_request(request, 200, mime, page_headers(path), stream, length);
  // finish_scheme_request took its own reference, so both local ones are released here.
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_origin_uri(uri)) return finish_with_text(request, 404, "not found");
  // Relies on the origin check above for the prefix length. What remains, such as "/notes?x=1", is
  // cut to "/notes" below.
  std::string_view path = uri.substr(kAppOrigin.size());
  size_t end = path.find_first_of("?#");
  if (end != std::string_view::npos) path = path.substr(0, end);

  // One choice governs both the lookup and the serving, so the two sets of files are never mixed
  // within a request.
  bool use_fallback = page_files::count() == 0;
  auto has_file = [use_fallback](std::string_view candidate) {
    return use_fallback ? fallback_page_file(candidate).has_value() : page_files::find(candidate) != nullptr;
  };
  std::optional<std::string> file_path = page_file_for_request(path, has_file);
  if (!file_path) return finish_with_text(request, 404, "not found");

  if (use_fallback) {
    auto file = fallback_page_file(*file_path);
    // Checked again because page_file_for_request can return "index.html" without having asked
    // has_file.
    if (!file) return finish_with_text(request, 404, "not found");
    return finish_with_content(request, *file_path, std::string(file->content), file->mime);
  }
  const page_files::File* file = page_files::find(*file_path);
  if (file == nullptr) return finish_with_text(request, 404, "not found");
  std::optional<std::string> content = page_files::decompress(*file);
  // The file exists but could not be unpacked, hence 500 and not 404.
  if (!content) return finish_with_text(request, 500, "damaged page file");
  // The type comes from the chosen file, so a route without an extension is still served as HTML.
  finish_with_content(request, *file_path, std::move(*content), mime_for_path(*file_path));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_page_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace stackmere::shell
