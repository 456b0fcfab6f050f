// Serve mode (`stackmere --serve [--port N]`): the same backend as the
// window, without a window. The embedded page, the command dispatcher, the
// event hub and the asset folders are served over HTTP on 127.0.0.1, so a
// browser test can drive the real backend against a real database.
//
// Besides the window's own calls, serve mode answers the shell's built-in
// calls itself (dialogs from queued test answers, full-screen as a no-op)
// and offers test hooks for dialog answers and file drops.
#pragma once

#include <cstdint>
#include <filesystem>

#include "dispatch/dispatcher.h"
#include "dispatch/event_hub.h"

namespace stackmere {

struct ServeOptions {
  uint16_t port = 0;  // 0 = a free port
};

// Serves the embedded page and `dispatcher` on 127.0.0.1 until SIGINT or
// SIGTERM, then stops accepting, closes every connection and returns 0.
// Once listening it prints exactly one line to stdout, flushed:
//   serving http://127.0.0.1:PORT/ token=TOKEN
// with a token made fresh for this run. If it cannot listen it writes the
// reason to stderr and returns 1. Occupies the calling thread; `dispatcher`
// and `hub` must outlive the call. (In-process tests use serve::ServeInstance
// from serve/server.h, which can be stopped without a signal.)
int run_serve_mode(Dispatcher& dispatcher, EventHub& hub, const std::filesystem::path& data_dir,
                   const ServeOptions& options);

}  // namespace stackmere
