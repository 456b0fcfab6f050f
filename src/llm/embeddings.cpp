// The embeddings request: prefix rule, body, response reader and the send.
#include "llm/embeddings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/unicode_text.h"
#include "http/endpoint_url.h"
#include "llm/provider_errors.h"

namespace stackmere::llm {

namespace {

// Changes only the bytes A to Z, whatever the locale; every other byte, those of multi-byte UTF-8
// characters included, is copied as it is.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The entry's "index" when it is a non-negative integer.
std::optional<uint64_t> entry_index(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto index = entry.find("index");
  if (index == entry.end()) return std::nullopt;
  // The unsigned test must come first: is_number_integer is true for unsigned values too, and one
  // above the int64_t range read as signed would not keep its value. The signed branch below
  // serves a non-negative number held as signed. A negative, fractional or textual index gives
  // none.
  if (index->is_number_unsigned()) return index->get<uint64_t>();
  if (index->is_number_integer()) {
    auto value = index->get<int64_t>();
    if (value >= 0) return static_cast<uint64_t>(value);
  }
  return std::nullopt;
}

}  // namespace

EmbeddingRequestSettings embedding_request_settings(const LlmSettings& settings) {
  EmbeddingRequestSettings out;
  out.enabled = settings.enabled;
  out.endpoint = ProviderEndpoint{settings.base_url, settings.api_key};
  out.embedding_model = settings.embedding_model;
  return out;
}

std::vector<std::string> embedding_inputs(std::string_view model, EmbeddingRole role,
                                          const std::vector<std::string>& texts) {
  std::string lowered = ascii_lower(model);
  // A plain substring test on the lowered name: "Multilingual-E5-large" gets prefixes, while
  // "e5-mistral-7b" holds both substrings and does not.
  bool prefixed = lowered.find("e5") != std::string::npos && lowered.find("e5-mistral") == std::string::npos;
  if (!prefixed) return texts;
  std::string_view prefix = role == EmbeddingRole::Passage ? "passage: " : "query: ";
  std::vector<std::string> inputs;
  inputs.reserve(texts.size());
  for (const std::string& text : texts) inputs.push_back(std::string(prefix) + text);
  return inputs;
}

Json texts_to_json_array(const std::vector<std::string>& texts) {
  // Starting from an explicit array makes an empty list serialise as [] and not as null.
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

std::string embeddings_request_body(const std::vector<std::string>& inputs, std::string_view model) {
  Json body = Json::object();  // ascending key order
  body["input"] = texts_to_json_array(inputs);
  body["model"] = std::string(model);
  return dump_json(body);
}

Result<std::vector<std::vector<float>>> parse_embeddings_response(const Json& document, size_t texts_sent) {
  auto data = document.is_object() ? document.find("data") : document.end();
  if (!document.is_object() || data == document.end() || !data->is_array()) {
    return AppError::model("the endpoint returned no embeddings");
  }

  std::vector<std::pair<uint64_t, std::vector<float>>> entries;
  entries.reserve(data->size());
  for (size_t position = 0; position < data->size(); ++position) {
    const Json& entry = (*data)[position];
    auto embedding = entry.is_object() ? entry.find("embedding") : entry.end();
    if (!entry.is_object() || embedding == entry.end() || !embedding->is_array()) {
      return AppError::model("an embedding entry carried no vector");
    }
    std::vector<float> vector;
    vector.reserve(embedding->size());
    for (const Json& element : *embedding) {
      // Integers pass as well as fractions, so a vector written as [0, 1] is accepted; a null or a
      // string fails the whole response.
      if (!element.is_number()) return AppError::model("an embedding contained a non-number");
      vector.push_back(static_cast<float>(element.get<double>()));
    }
    // Without a usable index the entry's place in the response becomes its sort key, so a provider
    // that sends no indexes keeps its own order.
    entries.emplace_back(entry_index(entry).value_or(position), std::move(vector));
  }

  // Stability decides ties: keys 2, 0, 2 put the second entry first, then the first, then the
  // third.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Compared only after every entry was read, so a malformed entry is reported ahead of a wrong
  // count.
  if (entries.size() != texts_sent) {
    return AppError::model("asked for " + std::to_string(texts_sent) + " embeddings and received " +
                           std::to_string(entries.size()));
  }
  std::vector<std::vector<float>> vectors;
  vectors.reserve(entries.size());
  // The sort keys are dropped here; from now on a vector's position alone ties it to its text.
  for (auto& entry : entries) vectors.push_back(std::move(entry.second));
  return vectors;
}

Result<std::vector<std::vector<float>>> embed_texts(const EmbeddingRequestSettings& settings,
                                                    const std::vector<std::string>& texts, EmbeddingRole role,
                                                    const std::atomic<bool>* stop) {
  std::string model = text::trim(settings.embedding_model);
  // Tested before the empty list, so a disabled assistant is an error even when there is nothing
  // to embed.
  if (!settings.enabled || model.empty()) return AppError::model("no embedding model is selected");
  if (texts.empty()) return std::vector<std::vector<float>>{};

  SM_TRY_ASSIGN(http::ParsedUrl url, http::provider_endpoint_url(settings.endpoint.base_url, "/embeddings"));
  ProviderRequest request =
      ProviderRequest::post_json(url, embeddings_request_body(embedding_inputs(model, role, texts), model));
  decorate_provider_request(request, settings.endpoint);
  SM_TRY_ASSIGN(LlmClient client, build_llm_client(kEmbeddingTimeout));
  SM_TRY_ASSIGN(ProviderResponse response, client.send(request, nullptr, stop));
  // Looked at before the body, so that a response cut short by the stop is not reported as
  // unreadable; a response that arrived whole is dropped too once the flag is up.
  if (stop != nullptr && stop->load()) return AppError::model(kEmbeddingStopped);

  const std::string kUnreadable = "unreadable embedding response: ";
  if (response.end == BodyEnd::Fault) return AppError::model(kUnreadable + response.fault);
  // With exceptions off, malformed JSON yields a discarded value instead of throwing, which has to
  // be caught here before the document is read.
  Json document = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return AppError::model(kUnreadable + http::fault_description(http::TransportFault::Decode, url));
  return parse_embeddings_response(document, texts.size());
}

}  // namespace stackmere::llm
