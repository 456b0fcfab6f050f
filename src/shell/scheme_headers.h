// The HTTP header list of one scheme response, free of GTK so it can be
// tested alone.
//
// WebKit reads a scheme response's type from its HTTP headers once any are
// set, and those replace the bare type given beside them: a list without
// "Content-Type" leaves the response typeless, and with "nosniff" WebKit then
// refuses style sheets and module scripts. So the type always travels in the
// list, and the bare type handed to WebKit is cut from the same value.
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stackmere::shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The MIME type of `content_type` without its parameters or surrounding
// spaces ("text/css; charset=utf-8" gives "text/css").
std::string bare_mime_type(std::string_view content_type);

// `extra` with "Content-Type: `content_type`" in front; any "Content-Type"
// already in `extra` (any case) is dropped, so the response has exactly one.
HeaderList response_headers(std::string_view content_type, const HeaderList& extra);

}  // namespace stackmere::shell
