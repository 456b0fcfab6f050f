// Translation through the configured model endpoint.
#include "translation/model_translation.h"

#include <algorithm>

#include "base/program_end.h"
#include "base/unicode_text.h"
#include "llm/provider_client.h"
#include "llm/provider_errors.h"
#include "translation/translation_prompt.h"

namespace stackmere::translation {

namespace {

// Applies to the raw prompt route only; the chat route does not use this client.
constexpr std::chrono::milliseconds kRawCompletionTimeout{120000};
constexpr const char* kTurnEnd = "<end_of_turn>";

}  // namespace

// Returns nothing when the model is switched off, when the named preset is not saved, or when no
// address or model is left after trimming. A missing preset does not fall back to the active
// endpoint.
std::optional<TranslationEndpoint> resolve_translation_endpoint(const llm::LlmSettings& settings) {
  if (!settings.enabled) return std::nullopt;
  const std::string preset = text::trim(settings.translation_preset);
  llm::LlmProfile source;
  // An empty choice and the name of the current preset both mean the active endpoint, so settings
  // in use are read instead of a saved copy.
  if (preset.empty() || preset == settings.preset) {
    source = llm::active_endpoint(settings);
  } else {
    const llm::LlmProfile* saved = llm::saved_endpoint(settings, preset);
    if (saved == nullptr) return std::nullopt;
    source = *saved;
  }
  TranslationEndpoint endpoint;
  endpoint.base_url = text::trim(source.base_url);
  endpoint.model = text::trim(source.translation_model);
  // A profile without a translation model of its own translates with its chat model.
  if (endpoint.model.empty()) endpoint.model = text::trim(source.chat_model);
  if (endpoint.base_url.empty() || endpoint.model.empty()) return std::nullopt;
  endpoint.api_key = source.api_key;
  endpoint.prompt = source.translation_prompt;
  endpoint.request = text::trim(source.translation_request);
  if (endpoint.request.empty()) endpoint.request = "auto";
  return endpoint;
}

// Half a token per character, capped, plus a fixed 512: 0 characters give 512, 1000 give 1012, and
// from 7168 on the result stays at 4096. The minimum is taken in size_t before the cast, so a huge
// count cannot wrap.
uint32_t translation_token_limit(size_t chars) {
  return static_cast<uint32_t>(std::min<size_t>(chars / 2, 3584) + 512);
}

std::string raw_completion_body(std::string_view model, std::string_view prompt, uint32_t max_tokens) {
  Json body = Json::object();
  body["max_tokens"] = max_tokens;
  body["model"] = std::string(model);
  body["prompt"] = std::string(prompt);
  body["stop"] = Json::array({kTurnEnd});
  body["stream"] = false;
  body["temperature"] = 0.0;
  // The replace handler puts U+FFFD in place of invalid UTF-8; with the default handler dump would
  // throw on such a prompt.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Only a missing or empty choices list is an error here. A first choice without a text string
// leaves the answer at its default, and translate_with_model then reports an empty answer with
// whatever finish reason was read.
Result<llm::CompletionOutcome> read_raw_completion(const Json& value) {
  const Json* choices = value.is_object() && value.contains("choices") ? &value["choices"] : nullptr;
  if (choices == nullptr || !choices->is_array() || choices->empty()) {
    return AppError::model("the endpoint returned no completion");
  }
  const Json& first = (*choices)[0];
  llm::CompletionOutcome outcome;
  if (first.is_object()) {
    auto text = first.find("text");
    if (text != first.end() && text->is_string()) outcome.answer = text->get<std::string>();
    auto reason = first.find("finish_reason");
    if (reason != first.end() && reason->is_string()) outcome.finish_reason = reason->get<std::string>();
  }
  return outcome;
}

// Sends the prompt as it stands to "/completions", with no chat messages around it. Address,
// credentials and model come from the settings, which the caller has already pointed at the
// translation endpoint.
Result<llm::CompletionOutcome> raw_completion(const llm::ChatRequestSettings& settings, std::string_view prompt,
                                              uint32_t max_tokens, const std::atomic<bool>* stop) {
  SM_TRY_ASSIGN(http::ParsedUrl url, http::provider_endpoint_url(settings.endpoint.base_url, "/completions"));
  SM_TRY_ASSIGN(llm::LlmClient client, llm::build_llm_client(kRawCompletionTimeout));
  llm::ProviderRequest request =
      llm::ProviderRequest::post_json(url, raw_completion_body(settings.chat_model, prompt, max_tokens));
  llm::decorate_provider_request(request, settings.endpoint);
  SM_TRY_ASSIGN(llm::ProviderResponse response, client.send(request, nullptr, stop));
  // Comes before the fault check, so that a request cut off by the end of the program is not
  // reported as a fault of the endpoint.
  SM_TRY(unless_program_ending(stop, ErrorKind::Translation));
  if (response.end == llm::BodyEnd::Fault) return AppError::model(response.fault);

  Json value = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return llm::transport_error_message(http::TransportFault::Decode, url);
  return read_raw_completion(value);
}

// Looks in the cache, sends by one of two forms, then passes the answer through the stop, empty
// and length checks. Only an answer that clears all three is stored.
Result<TranslationResult> translate_with_model(const TranslationEndpoint& endpoint, const llm::LlmSettings& settings,
                                               std::string_view text, std::string_view target_language,
                                               TranslationCache& cache, const std::atomic<bool>* stop) {
  // The model name takes the engine's place in the key, so two models keep separate translations
  // of the same text.
  const std::string key = translation_cache_key(endpoint.model, target_language, text);
  if (auto hit = cache.find(key)) return *hit;

  const uint32_t limit = translation_token_limit(text::char_count(text));
  // This one flag picks both the prompt's form and the route below; the two must agree, or a raw
  // prompt would be sent as a chat message.
  const bool raw = resolve_translation_request(endpoint.request, endpoint.model) == TranslationRequestForm::RawPrompt;
  const std::string prompt = build_translation_prompt(endpoint.prompt, text, target_language, raw);

  // The request reads a copy of the settings pointed at the translation endpoint.
  llm::LlmSettings for_request = settings;
  // Only address, model and key are replaced; the other settings carry over, and the caller's
  // object stays untouched.
  for_request.base_url = endpoint.base_url;
  for_request.chat_model = endpoint.model;
  for_request.api_key = endpoint.api_key;
  const llm::ChatRequestSettings request_settings = llm::chat_request_settings(for_request);

  llm::CompletionOutcome outcome;
  if (raw) {
    SM_TRY_ASSIGN(outcome, raw_completion(request_settings, prompt, limit, stop));
  } else {
    SM_TRY_ASSIGN(outcome, llm::chat_completion_collect(
                               request_settings, {llm::PromptMessage{llm::PromptRole::User, prompt}}, limit, stop));
  }
  // A collected completion that was stopped answers what it had: a part of
  // a translation, never to be shown or cached as the whole.
  SM_TRY(unless_program_ending(stop, ErrorKind::Translation));

  std::string cleaned = clean_translation_output(outcome.answer);
  // Tested after cleaning, so an answer that cleaning reduces to nothing also fails. It precedes
  // the length check, so an answer cut off before any text gets the empty-answer message.
  if (cleaned.empty()) return AppError::translation(llm::empty_answer_message(outcome));
  // "length" means the token limit ended the answer, so the text is incomplete; returning here
  // keeps it out of the cache.
  if (outcome.finish_reason && *outcome.finish_reason == "length") {
    return AppError::translation(endpoint.model +
                                 " hit its response length limit part-way through the translation \u2014 translate "
                                 "a shorter selection, or raise the model's output limit");
  }
  // No source language is reported on this route, so that field stays empty, and the engine shown
  // is the model's name.
  TranslationResult result{std::move(cleaned), std::nullopt, endpoint.model};
  cache.store(key, result);
  return result;
}

}  // namespace stackmere::translation
