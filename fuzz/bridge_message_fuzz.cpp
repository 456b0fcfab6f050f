// The window bridge's message reader on any text the page could post: it
// never throws; a message it reads has a command name and an object of
// arguments whose text the bridge hands on as sent; a refusal
// is one of its fixed texts; every envelope it answers with is one JSON
// object the page's client reads back.
#include <string>
#include <vector>

#include "base/json.h"
#include "fuzz_checks.h"
#include "shell/bridge_protocol.h"

namespace {

using stackmere::Json;
using namespace stackmere::shell;

Json read_envelope(const std::string& envelope) {
  Json parsed = Json::parse(envelope, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(parsed.is_object() && parsed.contains("seq") && parsed.contains("ok"));
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto message = parse_bridge_message(text, error);
  if (!message) {
    FUZZ_CHECK(error == "invalid bridge message: not a JSON object" ||
               error == "invalid bridge message: missing command name" ||
               error == "invalid bridge message: args must be an object");
    FUZZ_CHECK(read_envelope(error_envelope(7, error))["error"] == error);
  } else {
    // What the bridge hands the dispatcher: the argument object's own text.
    const Json args = message->args_object();
    FUZZ_CHECK(args.is_object());
    FUZZ_CHECK(Json::parse(message->args, nullptr, false) == args);
    FUZZ_CHECK(read_envelope(value_envelope(7, args))["value"] == args);
    FUZZ_CHECK(read_envelope(error_envelope(7, message->cmd))["error"] == message->cmd);
  }

  // The origin test and the bytes envelope over the same text.
  if (is_app_origin_uri(text)) {
    FUZZ_CHECK(text == kAppOrigin || text.starts_with(std::string(kAppOrigin) + "/"));
  }
  const std::vector<uint8_t> bytes(data, data + size);
  const std::string encoded = base64_encode(bytes);
  FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  FUZZ_CHECK(read_envelope(bytes_envelope(7, bytes))["bytes"] == encoded);
  return 0;
}
