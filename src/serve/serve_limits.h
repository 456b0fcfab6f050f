// The time limits of serve mode's connections. Real work (a request being
// answered, its body being read, an event stream) is never cut short; these
// bound only what costs a client nothing to hold: a place taken by a
// connection that has not finished a request head, or that sits idle.
//
// Plain values, so tests can shorten them; the program uses the defaults.
#pragma once

#include <chrono>

namespace stackmere::serve {

struct ServeLimits {
  // From a new connection's start, or from the first byte of a kept-alive
  // connection's next request, until that request's head is complete. A
  // connection that sent nothing is then closed; one part-way through a head
  // is answered 408. Trickling bytes does not extend it.
  std::chrono::milliseconds head_time{10'000};
  // How long a kept-alive connection may wait for its next request before it
  // is closed (the client opens a new one; it may be closed sooner, to make
  // room for a new connection).
  std::chrono::milliseconds idle_time{30'000};
  // How long a new connection waits for a place while every place does real
  // work before it is answered 503 instead: a burst of quick calls frees
  // places far sooner, so only lasting work (held calls, event streams)
  // turns clients away.
  std::chrono::milliseconds busy_wait{1'000};
  // After the last answer on a closing connection, how long what the client
  // still sends is read and dropped, so that it reads the answer instead of a
  // reset (closing a socket with unread input resets it).
  std::chrono::milliseconds linger_time{2'000};
};

}  // namespace stackmere::serve
