// A GInputStream that reads at most N bytes of another stream: the body of a
// 206 reply, so a byte range of a large document is streamed from disk
// without reading the rest of the file.
//
// Threading: like any GInputStream, used by one thread at a time (WebKit
// reads it on the main thread or its own worker).
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace stackmere::shell {

// A new stream (caller owns the reference) over `base` (a reference is
// taken) that ends after `limit` bytes or at the end of `base`, whichever
// comes first. Closing it closes `base`.
GInputStream* limited_input_stream_new(GInputStream* base, uint64_t limit);

}  // namespace stackmere::shell
