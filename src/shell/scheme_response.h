// Small helpers shared by the two URI schemes the shell serves (the page and
// local assets): finishing a WebKit scheme request with a status, headers and
// a body stream.
//
// Threading: main thread (WebKit calls scheme handlers there).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string_view>

#include "shell/scheme_headers.h"

namespace stackmere::shell {

// Finishes `request` with `status`, `content_type` (as WebKit's bare type and
// as the "Content-Type" header) and `headers`; `body` (may be null for an
// empty body, reference taken) of `length` bytes.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           const HeaderList& headers, GInputStream* body, int64_t length);

// Finishes `request` with a short plain-text body (errors: 403, 404, 416).
void finish_with_text(WebKitURISchemeRequest* request, int status, std::string_view text,
                      const HeaderList& headers = {});

}  // namespace stackmere::shell
