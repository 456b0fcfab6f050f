// Framing of the HTTP/1.1 requests on one serve-mode connection: bytes as
// they are received go in; request heads, then (once the connection lets a
// head's body be read) the whole request with its body come out, in order,
// however the bytes were split into reads and however many requests a client
// pipelines. Bodies are framed by Content-Length only (http_request.h).
//
// A body goes straight into its request, reserved once at its announced
// length (the connection checks that length against its cap first), so a
// large body is held once, never copied or grown by doubling. Input waiting
// for a head is bounded by the head size limit plus one read.
//
// What this file deliberately does not do: sockets, time limits or answers;
// connection.cpp decides what a head is answered with.
//
// Threading: one framer per connection, used on its thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "serve/http_request.h"

namespace stackmere::serve {

class RequestFramer {
 public:
  explicit RequestFramer(size_t max_head_size) : max_head_size_(max_head_size) {}

  // Takes bytes just received: into the body being read, up to its length;
  // anything else (the next requests) waits for next_head().
  void receive(std::string_view bytes);

  // When no request is open: parses the head at the front of the waiting
  // input. A Complete head is taken off the input and is then open (head());
  // any other status leaves everything as it was (Incomplete: receive more;
  // the rest: the connection answers and closes).
  HeadStatus next_head();
  bool open() const { return head_.has_value(); }
  const HeadParse& head() const { return *head_; }  // open() only
  // The error of the last next_head() that failed.
  const std::string& head_error() const { return head_error_; }

  // Starts reading the open head's body: reserves it and takes what has
  // already arrived.
  void read_body();
  bool body_complete() const { return reading_body_ && body_.size() == head_->content_length; }
  // The open request with its whole body; the framer then waits for the
  // next head. body_complete() only.
  HttpRequest take_request();

  // Something is waiting that is not part of an open request.
  bool has_input() const { return !input_.empty(); }
  // Forgets everything (after a refusal the rest of the input cannot be framed).
  void clear();

 private:
  size_t max_head_size_;
  std::string input_;  // received bytes not yet framed
  std::optional<HeadParse> head_;
  std::string head_error_;
  bool reading_body_ = false;
  std::string body_;
};

}  // namespace stackmere::serve
