// See asset_scheme.h. Status rules: 200 whole file, 206 one byte range,
// 416 a range past the end, 403 outside the scope, 404 missing inside it.
#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "page_serving/asset_scope.h"
#include "page_serving/http_range.h"
#include "page_serving/mime.h"
#include "shell/bridge_protocol.h"
#include "shell/limited_stream.h"
#include "shell/scheme_response.h"

namespace stackmere::shell {
namespace {

// Answers the web view's asset requests from disk. Registration gives WebKit a callback and its
// own copy of the data directory; each request's URI is cut to its encoded path, looked up under
// that directory, and the opened file goes out as a stream, whole or limited to one range. One
// header list, begun with the CORS headers, is passed to every answer, errors included.
constexpr std::string_view kAssetPrefix = "asset://localhost";

// The page's origin may read asset responses (fetch from the PDF worker).
HeaderList cors_headers() {
  // Without the expose list, a cross-origin script could not read Content-Range or Accept-Ranges
  // even on a response it may load.
  return {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Access-Control-Expose-Headers",
          "Content-Range, Accept-Ranges, Content-Length"}};
}

void serve_asset(WebKitURISchemeRequest* request, const std::filesystem::path& data_dir) {
  std::string encoded = asset_encoded_path(webkit_uri_scheme_request_get_uri(request));
  AssetLookup lookup = look_up_asset(data_dir, encoded);
  HeaderList headers = cors_headers();
  if (lookup.verdict == AssetVerdict::Refused) return finish_with_text(request, 403, "forbidden", headers);
  if (lookup.verdict == AssetVerdict::Missing) return finish_with_text(request, 404, "not found", headers);

  GFile* file = g_file_new_for_path(lookup.path.c_str());
  GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
  g_object_unref(file);
  // A file that passed the lookup can still fail to open, for example when it was removed in
  // between.
  if (stream == nullptr) return finish_with_text(request, 404, "not found", headers);
  // Asked of the open stream, not the path, so the size belongs to the file being sent.
  GFileInfo* info = g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr);
  uint64_t size = info != nullptr ? static_cast<uint64_t>(g_file_info_get_size(info)) : 0;
  if (info != nullptr) g_object_unref(info);

  const char* range_header = nullptr;
  if (SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request)) {
    range_header = soup_message_headers_get_one(request_headers, "Range");
  }
  bool unsatisfiable = false;
  // No range and no flag means the whole file is sent; the flag alone leads to 416.
  std::optional<ByteRange> range =
      range_header != nullptr ? parse_range(range_header, size, unsatisfiable) : std::nullopt;
  std::string content_type(mime_for_path(lookup.path.string()));
  headers.emplace_back("Accept-Ranges", "bytes");

  if (unsatisfiable) {
    g_object_unref(stream);
    headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return finish_with_text(request, 416, "range not satisfiable", headers);
  }
  if (!range) {
    headers.emplace_back("Content-Length", std::to_string(size));
    finish_scheme_request(request, 200, content_type, headers, G_INPUT_STREAM(stream), static_cast<int64_t>(size));
    g_object_unref(stream);
    return;
  }
  // Both ends are inclusive: bytes 0 to 99 make a length of 100.
  uint64_t length = range->end - range->start + 1;
  if (!g_seekable_seek(G_SEEKABLE(stream), static_cast<goffset>(range->start), G_SEEK_SET, nullptr, nullptr)) {
    g_object_unref(stream);
    return finish_with_text(request, 416, "range not satisfiable", headers);
  }
  // The seek set the first byte and this limit sets the last; without it the body would run on to
  // the end of the file.
  GInputStream* body = limited_input_stream_new(G_INPUT_STREAM(stream), length);
  g_object_unref(stream);
  headers.emplace_back("Content-Range", "bytes " + std::to_string(range->start) + "-" + std::to_string(range->end) +
                                            "/" + std::to_string(size));
  headers.emplace_back("Content-Length", std::to_string(length));
  finish_scheme_request(request, 206, content_type, headers, body, static_cast<int64_t>(length));
  g_object_unref(body);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer user_data) {
  // The path is only borrowed here; it must last for later requests.
  serve_asset(request, *static_cast<const std::filesystem::path*>(user_data));
}

void free_data_dir(gpointer data) { delete static_cast<std::filesystem::path*>(data); }

}  // namespace

std::string asset_encoded_path(std::string_view uri) {
  if (uri.substr(0, kAssetPrefix.size()) != kAssetPrefix) return {};
  std::string_view rest = uri.substr(kAssetPrefix.size());
  if (rest.empty() || rest.front() != '/') return {};
  // Only a raw "?" or "#" ends the path; an encoded "%3F" stays part of the file name.
  size_t end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  std::string_view after_slash = rest.substr(1);
  // The usual form encodes the whole path, its first "/" included.
  if (after_slash.size() >= 3 && after_slash[0] == '%' && after_slash[1] == '2' &&
      (after_slash[2] == 'F' || after_slash[2] == 'f')) {
    // The URI's own slash is dropped, as "%2F" already stands for the root; keeping both would
    // decode to "//a".
    return std::string(after_slash);
  }
  return std::string(rest);
}

void register_asset_scheme(WebKitWebContext* context, const std::filesystem::path& data_dir) {
  std::string scheme(kAssetScheme);
  // A heap copy, because requests arrive after this call returns, when the caller's path may be
  // gone; WebKit releases it through free_data_dir.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_asset_request,
                                         new std::filesystem::path(data_dir), free_data_dir);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace stackmere::shell
