// See bridge_protocol.h.
#include "shell/bridge_protocol.h"

#include "base/json_text.h"

namespace stackmere::shell {

bool is_app_origin_uri(std::string_view uri) {
  if (uri == kAppOrigin) return true;
  return uri.size() > kAppOrigin.size() && uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
         uri[kAppOrigin.size()] == '/';
}

namespace {

// Scanning text already known to be valid JSON: where each value ends.
size_t skip_space(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

size_t skip_string(std::string_view text, size_t at) {  // `at` on the opening quote
  for (++at; text[at] != '"'; ++at) {
    // The character after a backslash is jumped over too, so the inner quote of "a\"b" does not
    // end the string.
    if (text[at] == '\\') ++at;
  }
  return at + 1;
}

size_t skip_value(std::string_view text, size_t at) {
  if (text[at] == '"') return skip_string(text, at);
  if (text[at] != '{' && text[at] != '[') {
    // A number, true, false or null has no closing mark of its own; it ends at the next comma,
    // bracket or space, or with the text.
    while (at < text.size() && std::string_view(",}] \t\n\r").find(text[at]) == std::string_view::npos) {
      ++at;
    }
    return at;
  }
  int depth = 0;
  do {
    char c = text[at];
    // Strings are jumped whole so that brackets inside them are not counted: in {"t":"}"} the
    // depth goes to 1, the quoted brace is passed over, and the last brace brings it back to 0.
    if (c == '"') {
      at = skip_string(text, at);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    ++at;
  } while (depth > 0);
  return at;
}

}  // namespace

std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string& error) {
  // accept() checks the whole text without building a document of it.
  size_t start = skip_space(text, 0);
  if (!Json::accept(text) || start >= text.size() || text[start] != '{') {
    error = "invalid bridge message: not a JSON object";
    return std::nullopt;
  }
  // The top-level members; as when parsing, a repeated key's last value counts.
  std::optional<std::string_view> cmd, args;
  size_t at = skip_space(text, start + 1);
  while (text[at] == '"') {
    size_t key_end = skip_string(text, at);
    Json key = Json::parse(text.substr(at, key_end - at));
    size_t value_start = skip_space(text, skip_space(text, key_end) + 1);  // past the ':'
    size_t value_end = skip_value(text, value_start);
    std::string_view value = text.substr(value_start, value_end - value_start);
    if (key == "cmd") cmd = value;
    if (key == "args") args = value;
    at = skip_space(text, value_end);
    if (text[at] == ',') at = skip_space(text, at + 1);
  }

  // An absent command becomes a null document, so it fails the same string test as a command of
  // the wrong type.
  Json name = cmd ? Json::parse(*cmd) : Json();
  if (!name.is_string()) {
    error = "invalid bridge message: missing command name";
    return std::nullopt;
  }
  BridgeMessage message;
  message.cmd = name.get<std::string>();
  if (!args || *args == "null") {
    message.args = "{}";
  } else if (args->front() == '{') {
    message.args = std::string(*args);
  } else {
    error = "invalid bridge message: args must be an object";
    return std::nullopt;
  }
  return message;
}

Json BridgeMessage::args_object() const {
  // With exceptions off, unreadable text gives a discarded value, which is not an object, so the
  // caller gets {} instead of a throw.
  Json parsed = Json::parse(args, nullptr, /*allow_exceptions=*/false);
  return parsed.is_object() ? parsed : Json::object();
}

static std::string envelope_head(uint64_t seq, bool ok) {
  // Ends in a comma: each builder must add one more member and the closing brace.
  return "{\"seq\":" + std::to_string(seq) + (ok ? ",\"ok\":true," : ",\"ok\":false,");
}

std::string value_envelope(uint64_t seq, const Json& value) {
  // A list of 10,000 cards is some 6 MB: written once, not grown and joined.
  return dump_json_framed(envelope_head(seq, true) + "\"value\":", value, "}");
}

std::string text_envelope(uint64_t seq, std::string_view json_text) {
  const std::string head = envelope_head(seq, true) + "\"value\":";
  std::string out;
  out.reserve(head.size() + json_text.size() + 1);
  out.append(head).append(json_text).push_back('}');
  return out;
}

std::string bytes_envelope(uint64_t seq, const std::vector<uint8_t>& bytes) {
  return envelope_head(seq, true) + "\"bytes\":\"" + base64_encode(bytes) + "\"}";
}

std::string error_envelope(uint64_t seq, std::string_view text) {
  return envelope_head(seq, false) + "\"error\":" + dump_json(Json(std::string(text))) + "}";
}

std::string reply_envelope(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::Json: return value_envelope(reply.event_seq, reply.value);
    case Reply::Kind::JsonText: return text_envelope(reply.event_seq, reply.text);
    case Reply::Kind::Bytes: return bytes_envelope(reply.event_seq, reply.bytes);
    // Leaves the switch for the error envelope below, which is also the function's final return.
    case Reply::Kind::Rejection: break;
  }
  return error_envelope(reply.event_seq, reply.rejection);
}

std::string base64_encode(const std::vector<uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One leftover byte fills two characters and two fill three; the rest is padding, so "f" gives
    // "Zg==" and "fo" gives "Zm8=".
    uint32_t n = uint32_t(bytes[i]) << 16;
    if (rest == 2) n |= uint32_t(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace stackmere::shell
