// Chat completions of the model endpoint, read as a stream of server-sent
// events: the request body, the reading of one streamed payload, the stream
// loop, and its two uses. `chat_completion_stream` is the one the user
// watches: it registers the page's request id (so the request can be
// cancelled), emits every piece of answer text at once as "llm-delta", and
// fails on a blank answer. `chat_completion_collect` is the quiet one:
// temperature 0, a caller's output limit, no events, no cancellation, and
// the outcome returned whatever the answer holds.
//
// What this file deliberately does not do: load the settings or decide
// whether the assistant is switched on (the calling command does), build
// prompts, or retry. The API key travels only in the request header.
//
// Threading: every function blocks its calling thread (a task runtime
// worker) for the whole request and takes no lock of its own; the registry's
// lock is taken only inside register and finish, and the cancel flag is read
// without it. Events are emitted on the calling thread. Any number of
// requests may run at once, each under its own request id.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "dispatch/event_hub.h"
#include "llm/provider_client.h"
#include "llm/request_registry.h"
#include "llm/settings.h"
#include "llm/sse_reader.h"

namespace stackmere::llm {

// Page contract: the event that carries each piece of a streamed answer.
inline constexpr const char* kLlmDeltaEvent = "llm-delta";
// The longest wait for the next piece of a streamed body.
inline constexpr std::chrono::milliseconds kChatIdleTimeout{120000};
// The longest wait for the response head of a chat completion: without it a
// server that accepts the request and never answers would hold it until it
// is cancelled (and a collected completion, which cannot be, for ever).
inline constexpr std::chrono::milliseconds kChatHeadTimeout{120000};

// The longest line of an event stream kept while it waits for its line
// break; a longer one fails the stream.
inline constexpr size_t kLongestStreamLine = size_t{64} << 20;

// The most of a collected completion's stream that is read. The program asks
// those for at most a few thousand tokens, some hundreds of bytes of stream
// each (thinking included); an endpoint that goes on far past that ignores
// the limit, and one that never stops would otherwise fill the memory while
// nothing can cancel the request.
inline constexpr size_t kLongestCollectedStream = size_t{32} << 20;

enum class PromptRole { System, User, Assistant };

// "system", "user" or "assistant": the role as the endpoint reads it.
const char* prompt_role_name(PromptRole role);

// One message of a prompt, in the caller's order.
struct PromptMessage {
  PromptRole role = PromptRole::User;
  std::string content;
};

// What a chat completion reads of the settings, taken by value so a request
// uses the settings its caller loaded for it.
struct ChatRequestSettings {
  ProviderEndpoint endpoint;  // base URL and key (never log the key)
  std::string chat_model;     // sent exactly as stored, untrimmed
  float temperature = 0.2f;   // of streamed answers; collected ones send 0
  // Longest wait for the next piece of the body. Only tests shorten it.
  std::chrono::milliseconds idle_timeout = kChatIdleTimeout;
  // Longest wait for the response head. Only tests shorten it.
  std::chrono::milliseconds head_timeout = kChatHeadTimeout;
  // Longest unfinished line of the stream kept. Only tests shorten it.
  size_t longest_line = kLongestStreamLine;
  // Most of a collected completion's stream read. Only tests shorten it.
  size_t longest_collected = kLongestCollectedStream;
};

// The active endpoint, chat model and temperature of loaded settings.
ChatRequestSettings chat_request_settings(const LlmSettings& settings);

// The reading of one streamed payload.
struct StreamChunk {
  std::optional<std::string> content;        // a non-empty piece of answer text
  std::optional<std::string> finish_reason;  // as the provider sent it (may be empty)
  bool reasoning = false;                    // a non-empty piece of reasoning text came
};

// The result of a finished stream.
struct CompletionOutcome {
  std::string answer;                        // every content piece in arrival order, untrimmed
  std::optional<std::string> finish_reason;  // the last one received
  bool reasoning_only = false;               // reasoning arrived and `answer` has zero length
};

// The message as the endpoint reads it: {"content": ..., "role": ...}, in that order.
Json chat_message_to_json(const PromptMessage& message);
Json chat_messages_to_json(const std::vector<PromptMessage>& messages);

// The compact JSON body, members in ascending key order: max_tokens (only
// when given), messages, model, stream (true), temperature (the value
// widened to double, so 0.2f is written 0.20000000298023224 and 0 as 0.0;
// not finite: null). Invalid UTF-8 in a text is sent as U+FFFD.
std::string chat_request_body(const std::vector<PromptMessage>& messages, std::string_view model,
                              float temperature, std::optional<uint32_t> max_tokens);

// The payload of "llm-delta" (page contract, keys in this order): requestId, text.
Json llm_delta_payload(std::string_view request_id, std::string_view text);

// Reads one data payload. Failure (Model): "unreadable stream chunk: {fault}"
// for a payload that is not JSON; the provider's message (see
// provider_error_message) for a payload with a member "error". Only the first
// element of "choices" is read; members of another type count as absent.
Result<StreamChunk> parse_stream_chunk(std::string_view payload);

// Why a completion brought no answer, chosen by `reasoning_only` and whether
// the finish reason is exactly "length".
std::string empty_answer_message(const CompletionOutcome& outcome);

// Called with each non-empty piece of answer text as soon as it is read.
using ContentSink = std::function<void(std::string_view piece)>;

// Reads a chat completion's event stream as its body arrives, piece by
// piece: decodes it as UTF-8 (a character split between pieces stays whole),
// takes out the data payloads of complete lines, hands each content piece
// to `on_content` at once, and stops at "[DONE]". Failure (Model): a
// payload's fault (parse_stream_chunk), or "unreadable stream chunk: a line
// longer than 64 MiB" for a line that outgrows `longest_line`.
class ChatStreamReader {
 public:
  explicit ChatStreamReader(ContentSink on_content, size_t longest_line = kLongestStreamLine);
  // Takes the next piece of the body; false once the stream has ended
  // ("[DONE]" or a failure) and no more should be read.
  bool feed(std::string_view piece);
  const std::optional<AppError>& failure() const { return failure_; }
  // The outcome so far; an unfinished last line is dropped.
  CompletionOutcome outcome() &&;

 private:
  bool end() {
    ended_ = true;
    return false;
  }

  ContentSink on_content_;
  size_t longest_line_;
  Utf8StreamDecoder decoder_;
  std::string buffer_;  // decoded text not yet split into lines
  CompletionOutcome outcome_;
  bool reasoning_seen_ = false;
  bool ended_ = false;
  std::optional<AppError> failure_;
};

// The stream loop shared by every chat request: checks the model (Model "no
// chat model is selected" when it is blank; nothing is sent), POSTs `body` to
// "/chat/completions" under the endpoint, and reads the event stream until
// "[DONE]", the end of the body, or a raised `cancel` (read before each wait
// for a piece; nullptr: never). Success: the outcome so far, blank or not.
// Failure (Model): the provider client's texts ("error sending request for
// url (…)" when no response head came within `head_timeout`), "the model
// stopped sending output" when no piece came within `idle_timeout`, "the
// model sent more than N MiB …" when `longest_body` (none: no bound) bytes
// of stream came without its end, or a payload's fault; the answer gathered
// so far is dropped, pieces already handed to `on_content` stay handed.
Result<CompletionOutcome> run_chat_stream(const ChatRequestSettings& settings, const std::string& body,
                                          const std::atomic<bool>* cancel, const ContentSink& on_content,
                                          std::optional<size_t> longest_body = std::nullopt);

// The streamed answer the user watches. Registers `request_id` in `registry`
// for the whole request (finished on every way out), emits each piece as
// "llm-delta" through `events` (a failing subscriber is ignored), and sends
// the settings' temperature without an output limit. Success: the answer,
// untrimmed; a cancelled request returns what arrived so far, possibly
// nothing. Failure: run_chat_stream's errors, or empty_answer_message when
// the answer is blank and the request was not cancelled.
Result<std::string> chat_completion_stream(EventHub& events, LlmState& registry, const std::string& request_id,
                                           const ChatRequestSettings& settings,
                                           const std::vector<PromptMessage>& messages);

// The quiet completion: temperature 0 and `max_tokens`, no registration and
// no events. Success: the outcome, even with a blank answer (the caller
// tests it and may use empty_answer_message). Failure: run_chat_stream's
// errors, among them a stream longer than `settings.longest_collected`. A
// raised `stop` (the program ending, LlmState::closing) ends it like a
// cancellation, with what arrived so far.
Result<CompletionOutcome> chat_completion_collect(const ChatRequestSettings& settings,
                                                  const std::vector<PromptMessage>& messages, uint32_t max_tokens,
                                                  const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::llm
