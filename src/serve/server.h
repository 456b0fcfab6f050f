// The serving loop of serve mode: a small HTTP/1.1 server on 127.0.0.1 that
// carries the router's replies, fans hub events out to the open event
// streams and sends them a keep-alive comment every 15 seconds.
//
// It listens on the loopback address only; nothing here is reachable from
// another machine. A request without the right Host and token is refused from
// its head, before its body is read, and at most kMaxConnections are served
// at once.
//
// Threading: construct, listen() and run() on one thread (the serving
// thread), which run() then occupies until stopped; stop() may be called from
// any thread. The hub's subscriber only posts events to the serving thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/app_error.h"
#include "dispatch/event_hub.h"
#include "serve/router.h"
#include "serve/serve_limits.h"

namespace stackmere::serve {

// The most connections served at once. The page needs a handful (its event
// stream and a few calls), but HTTP clients keep spare connections alive
// between requests, so a new connection past the bound closes the one idle
// longest in its favour. When every place does real work (a request being
// answered or its body read, an event stream) for longer than the busy wait
// (serve_limits.h), the newcomer is read as far as its request head and
// answered 503 with Connection: close and Retry-After (so no request the
// server took in goes unanswered); up to kMaxConnections may be waiting for
// that answer at once. Otherwise (some place is held by a
// connection whose head is still on its way, which the head time limit
// bounds), or when those are full too, newcomers wait in the listen backlog
// and are taken in turn as places free: none is accepted only to be closed.
inline constexpr size_t kMaxConnections = 64;

// Where command calls and page files come from.
struct ServeBackend {
  InvokeFn invoke;
  PageSource pages;
};

class ServeInstance {
 public:
  // `hub` must outlive the instance; `data_dir` is the data directory whose
  // asset folders /asset serves; `limits` bound idle and unfinished
  // connections (tests shorten them).
  ServeInstance(ServeBackend backend, EventHub& hub, std::filesystem::path data_dir, ServeLimits limits = {});
  ~ServeInstance();
  ServeInstance(const ServeInstance&) = delete;
  ServeInstance& operator=(const ServeInstance&) = delete;

  // Makes this run's token and binds 127.0.0.1:`port` (0: a free port the
  // system picks). On failure (port taken, no randomness) nothing listens.
  Status listen(uint16_t port);
  uint16_t port() const;            // after listen()
  const std::string& token() const;  // after listen()

  // Makes SIGINT and SIGTERM stop the instance (instead of ending the
  // process). Call before run().
  void stop_on_signals();

  // Serves until stop() or a signal: then stops accepting, closes every
  // connection and returns. Command replies that arrive later are dropped.
  void run();

  // Asks run() to return. Any thread; idempotent; before run() it makes
  // run() return at once.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stackmere::serve
