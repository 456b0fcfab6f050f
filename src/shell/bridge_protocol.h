// The command bridge's wire format, kept free of GTK and WebKit so it can be
// tested on its own: which pages may call, how a message is read, and the one
// reply envelope the page's client unpacks.
//
// A message is ONE string, the JSON text {"cmd": "<name>", "args": {...}}.
// A reply is ONE string, the JSON text of an envelope (page contract, keys in
// this order, do not rename):
//   {"seq":S,"ok":true,"value":<json>}       a JSON result
//   {"seq":S,"ok":true,"bytes":"<base64>"}    raw bytes (speech audio)
//   {"seq":S,"ok":false,"error":"<text>"}     a rejection
// S is the sequence number of the last event emitted before the reply; the
// client holds the reply back until it has seen that event.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "dispatch/dispatcher.h"

namespace stackmere::shell {

// The origin the page is served from, and the scheme that serves it.
inline constexpr std::string_view kPageScheme = "stackmere";
inline constexpr std::string_view kAppOrigin = "stackmere://app";
// The page's entry URL.
inline constexpr std::string_view kPageEntryUrl = "stackmere://app/index.html";

// True when `uri` is a document of the app origin: exactly "stackmere://app"
// or anything below "stackmere://app/". Look-alikes ("stackmere://app.x/",
// "stackmere://apple/", other schemes) are false.
bool is_app_origin_uri(std::string_view uri);

struct BridgeMessage {
  std::string cmd;
  // The argument object's JSON text as sent ("{}" when the message had none
  // or null). It is passed on as text, never parsed here: an image's bytes
  // arrive in it as a long array of numbers, which the argument reader reads
  // straight into bytes.
  std::string args;

  // The arguments as a document, for the shell's own small built-in calls.
  Json args_object() const;
};

// Reads one bridge message without building a document of it (the message is
// checked as JSON, then its two members are found in the text). On failure
// returns nullopt and sets `error` to the rejection text; nothing else
// happens.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text, std::string& error);

// Envelopes. Built by concatenation so a large value is serialised once.
std::string value_envelope(uint64_t seq, const Json& value);
// The same for a value already written as JSON text (Reply::Kind::JsonText).
std::string text_envelope(uint64_t seq, std::string_view json_text);
std::string bytes_envelope(uint64_t seq, const std::vector<uint8_t>& bytes);
std::string error_envelope(uint64_t seq, std::string_view text);
// The envelope for a dispatcher reply, with its own event_seq.
std::string reply_envelope(const Reply& reply);

// Standard base64 with padding.
std::string base64_encode(const std::vector<uint8_t>& bytes);

}  // namespace stackmere::shell
