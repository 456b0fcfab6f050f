// See request_framer.h.
#include "serve/request_framer.h"

#include <algorithm>

namespace stackmere::serve {

// Sorts received bytes between the body being read and the waiting input, and cuts requests from
// them. The calls go in the order next_head(), read_body(), take_request(); until read_body(),
// body bytes collect in the input too.
void RequestFramer::receive(std::string_view bytes) {
  if (reading_body_) {
    // With 10 bytes announced and 7 held, a read of 8 gives the body 3 and leaves 5 as input.
    size_t body_part = std::min(bytes.size(), head_->content_length - body_.size());
    body_.append(bytes.substr(0, body_part));
    bytes.remove_prefix(body_part);
  }
  input_.append(bytes);
}

HeadStatus RequestFramer::next_head() {
  if (head_) return HeadStatus::Complete;
  HeadParse parse = parse_request_head(input_, max_head_size_);
  if (parse.status != HeadStatus::Complete) {
    head_error_ = parse.error;
    return parse.status;
  }
  input_.erase(0, parse.head_size);
  head_ = std::move(parse);
  return HeadStatus::Complete;
}

void RequestFramer::read_body() {
  // A repeated call must not empty a body already partly read.
  if (!head_ || reading_body_) return;
  reading_body_ = true;
  body_ = std::string();
  body_.reserve(head_->content_length);
  size_t body_part = std::min(input_.size(), head_->content_length);
  body_.append(input_, 0, body_part);
  input_.erase(0, body_part);
}

HttpRequest RequestFramer::take_request() {
  HttpRequest request = std::move(head_->request);
  request.body = std::move(body_);
  body_ = std::string();
  head_.reset();
  reading_body_ = false;
  return request;
}

void RequestFramer::clear() {
  input_ = std::string();
  head_.reset();
  reading_body_ = false;
  body_ = std::string();
}

}  // namespace stackmere::serve
