// Chat completions: the body, the payload reader, the stream loop over the
// provider client's body sink, and the streamed and collected requests.
#include "llm/chat_completion.h"

#include <cmath>
#include <utility>

#include "base/unicode_text.h"
#include "http/endpoint_url.h"
#include "llm/provider_errors.h"
#include "llm/sse_reader.h"

namespace stackmere::llm {

namespace {

// Turns a prompt into a streaming JSON request and folds the event stream that answers it into one
// outcome. run_chat_stream sends the body and hands each received piece to a ChatStreamReader,
// which cuts out the data payloads, reads them through parse_stream_chunk and adds their text to
// the answer. A failure inside the stream is kept in the reader and looked at after the send
// returns. The streamed and the collected request share that loop and differ in what they pass to
// it.
constexpr std::string_view kDonePayload = "[DONE]";

// A member that is a string of at least one character.
const std::string* non_empty_string(const Json& object, const char* key) {
  // The returned pointer leads into `object`, so it is good only while that JSON value lives
  // unchanged. Null, a number and "" all give nullptr.
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  const auto& text = it->get_ref<const std::string&>();
  return text.empty() ? nullptr : &text;
}

// The JSON reader's own description of a fault, without its exception tag
// ("[json.exception.parse_error.101] ").
std::string parse_fault(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    // Cuts after the first "] ": "[json.exception.parse_error.101] parse error" becomes "parse
    // error". A text without that pair is kept whole.
    size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

}  // namespace

const char* prompt_role_name(PromptRole role) {
  switch (role) {
    case PromptRole::System: return "system";
    case PromptRole::User: return "user";
    case PromptRole::Assistant: return "assistant";
  }
  return "user";
}

ChatRequestSettings chat_request_settings(const LlmSettings& settings) {
  ChatRequestSettings out;
  out.endpoint = ProviderEndpoint{settings.base_url, settings.api_key};
  out.chat_model = settings.chat_model;
  out.temperature = settings.temperature;
  return out;
}

Json chat_message_to_json(const PromptMessage& message) {
  Json json = Json::object();
  json["content"] = message.content;
  json["role"] = prompt_role_name(message.role);
  return json;
}

Json chat_messages_to_json(const std::vector<PromptMessage>& messages) {
  Json array = Json::array();
  for (const PromptMessage& message : messages) array.push_back(chat_message_to_json(message));
  return array;
}

std::string chat_request_body(const std::vector<PromptMessage>& messages, std::string_view model,
                              float temperature, std::optional<uint32_t> max_tokens) {
  // Members are inserted in ascending key order; the endpoint sees them so.
  Json body = Json::object();
  if (max_tokens) body["max_tokens"] = *max_tokens;
  body["messages"] = chat_messages_to_json(messages);
  body["model"] = std::string(model);
  body["stream"] = true;
  auto widened = static_cast<double>(temperature);
  // JSON has no NaN or infinity, so such a value is written as null.
  if (std::isfinite(widened)) {
    body["temperature"] = widened;
  } else {
    body["temperature"] = nullptr;
  }
  return dump_json(body);
}

Json llm_delta_payload(std::string_view request_id, std::string_view text) {
  Json payload = Json::object();
  payload["requestId"] = std::string(request_id);
  payload["text"] = std::string(text);
  return payload;
}

Result<StreamChunk> parse_stream_chunk(std::string_view payload) {
  Json json;
  try {
    // The parser throws on malformed text; catching it here keeps the exception from crossing the
    // client's body sink.
    json = Json::parse(payload);
  } catch (const nlohmann::json::exception& e) {
    return AppError::model("unreadable stream chunk: " + parse_fault(e));
  }
  StreamChunk chunk;
  // From here on an unexpected shape is no failure. The chunk returned is empty and changes
  // nothing in the outcome.
  if (!json.is_object()) return chunk;
  // Tested before the choices, so {"error":"overloaded","choices":[]} fails instead of passing as
  // an empty chunk.
  if (auto error = json.find("error"); error != json.end()) return AppError::model(provider_error_message(*error));

  auto choices = json.find("choices");
  if (choices == json.end() || !choices->is_array() || choices->empty()) return chunk;
  const Json& choice = choices->front();
  if (!choice.is_object()) return chunk;

  // Needs no delta, since a closing chunk may carry a reason alone. A null reason stays unset, so
  // it cannot wipe out an earlier one in feed().
  if (auto finish = choice.find("finish_reason"); finish != choice.end() && finish->is_string()) {
    chunk.finish_reason = finish->get<std::string>();
  }
  auto delta = choice.find("delta");
  if (delta != choice.end() && delta->is_object()) {
    if (const std::string* content = non_empty_string(*delta, "content")) chunk.content = *content;
    // Providers name the thinking text either way; one of them is enough.
    chunk.reasoning = non_empty_string(*delta, "reasoning_content") != nullptr ||
                      non_empty_string(*delta, "reasoning") != nullptr;
  }
  return chunk;
}

std::string empty_answer_message(const CompletionOutcome& outcome) {
  // The comparison is exact: "LENGTH", or no reason at all, gives the general texts.
  bool hit_length = outcome.finish_reason && *outcome.finish_reason == "length";
  if (outcome.reasoning_only) {
    return hit_length ? "the model spent its whole output budget thinking and never wrote an answer — raise its "
                        "response length limit, or choose a model without a thinking mode"
                      : "the model produced only internal reasoning, no answer";
  }
  return hit_length ? "the model hit its response length limit before writing anything"
                    : "the model returned an empty answer";
}

ChatStreamReader::ChatStreamReader(ContentSink on_content, size_t longest_line)
    : on_content_(std::move(on_content)), longest_line_(longest_line) {}

bool ChatStreamReader::feed(std::string_view piece) {
  if (ended_) return false;
  const std::string decoded = decoder_.decode(piece);
  buffer_ += decoded;
  // Only a piece holding a line break can finish a payload. Looking through
  // the whole unfinished line again for every piece of a long one would cost
  // the square of its length.
  if (decoded.find('\n') != std::string::npos) {
    // Takes the finished lines out of buffer_ and leaves the unfinished tail, so a payload sent in
    // two pieces is parsed once, when its line break comes.
    for (const std::string& payload : split_sse_data_lines(buffer_)) {
      if (payload == kDonePayload) return end();  // whatever follows is not read
      Result<StreamChunk> chunk = parse_stream_chunk(payload);
      if (!chunk.ok()) {
        // Kept for run_chat_stream to return, since the sink can only answer true or false.
        failure_ = chunk.take_error();
        return end();
      }
      if (chunk->finish_reason) outcome_.finish_reason = std::move(chunk->finish_reason);
      if (chunk->reasoning) reasoning_seen_ = true;
      if (chunk->content) {
        outcome_.answer += *chunk->content;
        // Collected completions pass no sink, and calling an empty std::function would throw.
        if (on_content_) on_content_(*chunk->content);
      }
    }
  }
  // Measured after the finished lines are gone, so the bound applies to the open line and not to
  // the whole body. The shift turns bytes into MiB: 4194304 >> 20 is 4.
  if (buffer_.size() > longest_line_) {
    // A peer that never ends its line would otherwise fill the memory.
    failure_ = AppError::model("unreadable stream chunk: a line longer than " + std::to_string(longest_line_ >> 20) +
                               " MiB");
    return end();
  }
  return true;
}

// Moves the outcome out, so the reader is spent afterwards. `reasoning_only` is settled here
// because an answer may still follow the thinking. White space counts as an answer: "  " gives
// false.
CompletionOutcome ChatStreamReader::outcome() && {
  // Text after the last line break was never a whole line: it is dropped.
  outcome_.reasoning_only = reasoning_seen_ && outcome_.answer.empty();
  return std::move(outcome_);
}

Result<CompletionOutcome> run_chat_stream(const ChatRequestSettings& settings, const std::string& body,
                                          const std::atomic<bool>* cancel, const ContentSink& on_content,
                                          std::optional<size_t> longest_body) {
  if (text::trim(settings.chat_model).empty()) return AppError::model("no chat model is selected");
  SM_TRY_ASSIGN(http::ParsedUrl url, http::provider_endpoint_url(settings.endpoint.base_url, "/chat/completions"));
  ProviderRequest request = ProviderRequest::post_json(std::move(url), body);
  decorate_provider_request(request, settings.endpoint);

  ClientOptions options;
  options.idle_timeout = settings.idle_timeout;
  options.head_timeout = settings.head_timeout;
  SM_TRY_ASSIGN(LlmClient client, build_llm_client(options));

  // The sink holds the reader and the two variables below by reference, so they must outlive the
  // send.
  ChatStreamReader reader(on_content, settings.longest_line);
  size_t received = 0;
  bool too_long = false;
  // Runs on this thread inside the send; returning false ends the body.
  BodySink sink = [&](std::string_view piece) -> bool {
    // Counts raw bytes, and drops the piece that crosses the bound unread. A body of exactly
    // `longest_body` bytes still passes.
    received += piece.size();
    if (longest_body && received > *longest_body) {
      too_long = true;
      return false;
    }
    // The piece is fed before the flag is read, so text that arrives together with a cancellation
    // still joins the answer.
    return reader.feed(piece) && (cancel == nullptr || !cancel->load());
  };

  SM_TRY_ASSIGN(ProviderResponse response, client.send(request, sink, cancel));
  // The sink stops the body in the same way for "[DONE]", a bad payload, the bound and a
  // cancellation. `response.end` cannot tell these apart, so the two failures are tested first.
  if (reader.failure()) return *reader.failure();
  if (too_long) {
    return AppError::model("the model sent more than " + std::to_string(*longest_body >> 20) +
                           " MiB without finishing \u2014 the endpoint does not keep to the output limit it was given");
  }
  switch (response.end) {
    case BodyEnd::Complete:
    case BodyEnd::StoppedBySink:
    case BodyEnd::Cancelled:
      break;
    case BodyEnd::IdleTimeout:
      return AppError::model("the model stopped sending output");
    case BodyEnd::Fault:
      return AppError::model(response.fault);
  }
  return std::move(reader).outcome();
}

Result<std::string> chat_completion_stream(EventHub& events, LlmState& registry, const std::string& request_id,
                                           const ChatRequestSettings& settings,
                                           const std::vector<PromptMessage>& messages) {
  // Declared first, so the id can be cancelled from before the send until the last return.
  RegisteredRequest registered(registry, request_id);
  std::string body = chat_request_body(messages, settings.chat_model, settings.temperature, std::nullopt);
  ContentSink emit_delta = [&](std::string_view piece) {
    // An exception let out here would travel through the reader into the client's send.
    try {
      events.emit(kLlmDeltaEvent, llm_delta_payload(request_id, piece));
    } catch (...) {
      // The page misses a piece; the answer itself is still whole.
    }
  };
  // Sets no bound on the whole body; the cancel flag, the timeouts and the longest line still
  // limit the request.
  SM_TRY_ASSIGN(CompletionOutcome outcome, run_chat_stream(settings, body, registered.flag().get(), emit_delta));
  // Without the second test, a request cancelled before its first piece would be reported as a
  // model that answered nothing.
  if (!text::trim(outcome.answer).empty() || registered.cancelled()) return std::move(outcome.answer);
  return AppError::model(empty_answer_message(outcome));
}

Result<CompletionOutcome> chat_completion_collect(const ChatRequestSettings& settings,
                                                  const std::vector<PromptMessage>& messages, uint32_t max_tokens,
                                                  const std::atomic<bool>* stop) {
  std::string body = chat_request_body(messages, settings.chat_model, 0.0f, max_tokens);
  return run_chat_stream(settings, body, stop, nullptr, settings.longest_collected);
}

}  // namespace stackmere::llm
