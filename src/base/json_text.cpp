// Implementation of reply serialisation; see json_text.h.
#include "base/json_text.h"

#include <cmath>

namespace stackmere {

namespace {

// A buffer grown past this is let go after the reply, so one huge reply
// does not pin its size for the life of the thread.
constexpr size_t kKeptBytes = size_t{64} << 20;

// Length of the well-formed UTF-8 sequence at the start of `s` (of at most
// `n` bytes, the first of them at least 0x80), or 0 when it is not one.
// The ranges are Unicode's table of well-formed sequences, the same that
// nlohmann's decoder accepts: no overlong forms, no surrogates, nothing above
// U+10FFFF.
size_t utf8_sequence(const unsigned char* s, size_t n) {
  auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
  const unsigned char c = s[0];
  if (in(c, 0xC2, 0xDF)) return n >= 2 && in(s[1], 0x80, 0xBF) ? 2 : 0;
  if (in(c, 0xE0, 0xEF)) {
    if (n < 3) return 0;
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
    return in(s[1], lo, hi) && in(s[2], 0x80, 0xBF) ? 3 : 0;
  }
  if (in(c, 0xF0, 0xF4)) {
    if (n < 4) return 0;
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    return in(s[1], lo, hi) && in(s[2], 0x80, 0xBF) && in(s[3], 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The escape nlohmann writes for a byte below 0x80, or nullptr when the byte
// stands for itself.
const char* ascii_escape(unsigned char c) {
  static constexpr const char* kControls[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  if (c < 0x20) return kControls[c];
  if (c == '"') return "\\\"";
  if (c == '\\') return "\\\\";
  return nullptr;
}

std::string& thread_buffer() {
  thread_local std::string buffer;
  return buffer;
}

}  // namespace

std::string& reply_buffer() {
  std::string& buffer = thread_buffer();
  buffer.clear();
  return buffer;
}

std::string take_reply_text() {
  std::string& buffer = thread_buffer();
  std::string out(buffer);
  if (buffer.capacity() > kKeptBytes) std::string().swap(buffer);
  return out;
}

std::string dump_json_framed(std::string_view head, const Json& value, std::string_view tail) {
  std::string& buffer = reply_buffer();
  buffer.append(head);
  // The serializer dump() itself uses, writing into our buffer by appending.
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(buffer), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
  buffer.append(tail);
  return take_reply_text();
}

JsonTextWriter::JsonTextWriter(std::string& out)
    : out_(out),
      scalars_(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace) {}

void JsonTextWriter::before_value() {
  if (!first_) out_.push_back(',');
  first_ = false;
}

void JsonTextWriter::begin_array() {
  before_value();
  out_.push_back('[');
  first_ = true;
}

void JsonTextWriter::end_array() {
  out_.push_back(']');
  first_ = false;
}

void JsonTextWriter::begin_object() {
  before_value();
  out_.push_back('{');
  first_ = true;
}

void JsonTextWriter::end_object() {
  out_.push_back('}');
  first_ = false;
}

void JsonTextWriter::key(std::string_view name) {
  before_value();
  out_.push_back('"');
  out_.append(name);
  out_.append("\":");
  first_ = true;  // the value after a key takes no comma
}

void JsonTextWriter::string(std::string_view text) {
  before_value();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // Escapes and well-formed text are written here, in runs; text that is not
  // well-formed UTF-8 goes through nlohmann's own writer, whose replacement
  // of the broken bytes is then the same by construction.
  const size_t start = out_.size();
  out_.push_back('"');
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c >= 0x80) {
      const size_t length = utf8_sequence(s + i, n - i);
      if (length == 0) {
        out_.resize(start);
        scalars_.dump(Json(std::string(text)), false, false, 0);
        return;
      }
      i += length;
      continue;
    }
    if (const char* escape = ascii_escape(c)) {
      out_.append(text.data() + run, i - run);
      out_.append(escape);
      run = ++i;
      continue;
    }
    ++i;
  }
  out_.append(text.data() + run, n - run);
  out_.push_back('"');
}

void JsonTextWriter::number(double value) {
  if (std::isfinite(value)) {
    scalar(Json(value));
  } else {
    null();
  }
}

void JsonTextWriter::integer(int64_t value) { scalar(Json(value)); }

void JsonTextWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void JsonTextWriter::null() {
  before_value();
  out_.append("null");
}

void JsonTextWriter::scalar(const Json& value) {
  // Numbers and broken text only: their form is nlohmann's own.
  before_value();
  scalars_.dump(value, false, false, 0);
}

}  // namespace stackmere
