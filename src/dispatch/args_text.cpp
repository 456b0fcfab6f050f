// See args_text.h. A SAX handler that forwards every event to nlohmann's own
// document builder and to the repeated-key watch, except the events of a
// byte list, which it reads into bytes itself. (Not the builder that takes a
// callback: it looks through a whole array again after each object in it,
// which is quadratic in a long list of records.)
#include "dispatch/args_text.h"

#include <algorithm>
#include <cstddef>

#include "dispatch/args.h"

namespace stackmere::args {
namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// The most bytes reserved up front for one byte list. Every element takes at
// least two characters of text ("0,"), so half the text is always enough;
// pages reserved but never written are never made resident.
constexpr size_t kMaxReserve = 256u * 1024 * 1024;

class ArgsSax {
 public:
  ArgsSax(ParsedArgsText& out, RepeatedKeyWatch& watch, std::span<const std::string_view> keys, size_t text_size)
      : out_(out), dom_(out.body, /*allow_exceptions=*/false), watch_(watch), keys_(keys),
        reserve_(std::min(text_size / 2 + 1, kMaxReserve)) {}

  bool null() { return list_ ? element(Json(nullptr)) : (scalar(), dom_.null()); }
  bool boolean(bool value) { return list_ ? element(Json(value)) : (scalar(), dom_.boolean(value)); }
  bool number_integer(Json::number_integer_t value) {
    return list_ ? element(Json(value)) : (scalar(), dom_.number_integer(value));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (!list_) return scalar(), dom_.number_unsigned(value);
    if (nested_ > 0 || list_->error) return true;
    if (value <= 255) {
      list_->bytes.push_back(static_cast<uint8_t>(value));  // the common case, without a Json value
      return true;
    }
    return element(Json(value));
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return list_ ? element(Json(value)) : (scalar(), dom_.number_float(value, text));
  }
  bool string(Json::string_t& value) { return list_ ? element(Json(value)) : (scalar(), dom_.string(value)); }
  bool binary(Json::binary_t& value) { return list_ ? element(Json(value)) : (scalar(), dom_.binary(value)); }

  bool start_object(std::size_t size) {
    if (list_) return open_in_list(Json::object());
    ++depth_;
    if (depth_ == 1) top_is_object_ = true;
    pending_.reset();
    watch_.container_started(false);
    return dom_.start_object(size);
  }
  bool end_object() {
    if (list_) return --nested_, true;
    --depth_;
    watch_.container_ended();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    if (list_) return open_in_list(Json::array());
    if (pending_) {
      list_ = &out_.byte_lists[*pending_];
      *list_ = ByteListRead{};
      list_->bytes.reserve(reserve_);
      pending_.reset();
      return true;
    }
    ++depth_;
    watch_.container_started(true);
    return dom_.start_array(size);
  }
  bool end_array() {
    if (list_) {
      if (nested_ > 0) return --nested_, true;
      list_ = nullptr;
      watch_.scalar_read();
      return dom_.null();  // the document's placeholder for the list just read
    }
    --depth_;
    watch_.container_ended();
    return dom_.end_array();
  }
  bool key(Json::string_t& key) {
    if (list_) return true;  // a key of an object inside a byte list: only its first element counts
    pending_.reset();
    if (depth_ == 1 && top_is_object_ && std::find(keys_.begin(), keys_.end(), key) != keys_.end()) pending_ = key;
    watch_.key_read(key);
    return dom_.key(key);
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // "[json.exception.parse_error.101] parse error at …": the reader's texts leave the prefix off.
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    out_.syntax_error = std::move(what);
    return false;
  }

 private:
  void scalar() {
    pending_.reset();
    watch_.scalar_read();
  }

  // A container inside the byte list: an element (a bad one) when it is one,
  // then skipped to its end.
  bool open_in_list(const Json& empty) {
    if (nested_ == 0) element(empty);
    ++nested_;
    return true;
  }

  // One element of the byte list being read (a nested container counts once, as itself).
  bool element(const Json& value) {
    if (nested_ > 0 || list_->error) return true;
    uint8_t byte = 0;
    if (auto bad = read_byte(value, byte)) {
      list_->error = std::move(bad);
      list_->bytes = {};  // nothing of a refused list is used
    } else {
      list_->bytes.push_back(byte);
    }
    return true;
  }

  ParsedArgsText& out_;
  DomBuilder dom_;
  RepeatedKeyWatch& watch_;
  std::span<const std::string_view> keys_;
  size_t reserve_;
  int depth_ = 0;               // containers open in the document (a byte list is not one)
  bool top_is_object_ = false;
  std::optional<std::string> pending_;  // a byte-list key whose value is about to start
  ByteListRead* list_ = nullptr;        // the byte list being read
  int nested_ = 0;                      // containers open inside one of its elements
};

}  // namespace

std::optional<std::string> read_byte(const Json& element, uint8_t& out) {
  if (element.is_number_unsigned()) {
    if (element.get<uint64_t>() > 255) return "invalid value: " + describe_unexpected(element) + ", expected u8";
    out = static_cast<uint8_t>(element.get<uint64_t>());
    return std::nullopt;
  }
  if (element.is_number_integer()) return "invalid value: " + describe_unexpected(element) + ", expected u8";  // negative
  return "invalid type: " + describe_unexpected(element) + ", expected u8";
}

ParsedArgsText parse_args_text(std::string_view text, std::span<const std::string_view> byte_list_keys) {
  ParsedArgsText out;
  RepeatedKeyWatch watch;
  {
    ArgsSax sax(out, watch, byte_list_keys, text.size());
    Json::sax_parse(text, &sax);
  }
  if (out.syntax_error) {
    out.body = nullptr;
    out.byte_lists.clear();
    return out;
  }
  out.repeats = watch.repeats();
  return out;
}

}  // namespace stackmere::args
