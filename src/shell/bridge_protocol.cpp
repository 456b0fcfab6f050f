// See bridge_protocol.h.
#include "shell/bridge_protocol.h"

#include "base/json_text.h"

namespace stackmere::shell {

bool is_app_origin_uri(std::string_view uri) {
  if (uri == kAppOrigin) return true;
  return uri.size() > kAppOrigin.size() && uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
         uri[kAppOrigin.size()] == '/';
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string& error) {
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    error = "invalid bridge message: not a JSON object";
    return std::nullopt;
  }
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) {
    error = "invalid bridge message: missing command name";
    return std::nullopt;
  }
  BridgeMessage message;
  message.cmd = cmd->get<std::string>();
  auto args = parsed.find("args");
  if (args == parsed.end() || args->is_null()) {
    message.args = Json::object();
  } else if (args->is_object()) {
    message.args = std::move(*args);
  } else {
    error = "invalid bridge message: args must be an object";
    return std::nullopt;
  }
  return message;
}

static std::string envelope_head(uint64_t seq, bool ok) {
  return "{\"seq\":" + std::to_string(seq) + (ok ? ",\"ok\":true," : ",\"ok\":false,");
}

std::string value_envelope(uint64_t seq, const Json& value) {
  // A list of 10,000 cards is some 6 MB: written once, not grown and joined.
  return dump_json_framed(envelope_head(seq, true) + "\"value\":", value, "}");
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
    case Reply::Kind::Bytes: return bytes_envelope(reply.event_seq, reply.bytes);
    case Reply::Kind::Rejection: break;
  }
  return error_envelope(reply.event_seq, reply.rejection);
}

std::string base64_encode(const std::vector<uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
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
