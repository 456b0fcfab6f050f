// See scheme_response.h.
#include "shell/scheme_response.h"

#include <libsoup/soup.h>

namespace stackmere::shell {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           const HeaderList& headers, GInputStream* body, int64_t length) {
  GInputStream* stream = body != nullptr ? G_INPUT_STREAM(g_object_ref(body))
                                         : g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  // The header list is what WebKit reads the type from; the bare type is only
  // its fallback and is cut from the same value, so the two never disagree.
  webkit_uri_scheme_response_set_content_type(response, bare_mime_type(content_type).c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response_headers(content_type, headers)) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void finish_with_text(WebKitURISchemeRequest* request, int status, std::string_view text,
                      const HeaderList& headers) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_scheme_request(request, status, "text/plain; charset=utf-8", headers, stream,
                        static_cast<int64_t>(text.size()));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace stackmere::shell
