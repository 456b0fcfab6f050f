// Embeddings of the model endpoint: a list of texts turned into one vector
// each through "/embeddings", texts sent as passages (document chunks) or as
// a query (the reader's question), with the e5 family's prefixes, and the
// vectors returned in the order of the texts whatever order the provider
// answers in.
//
// What this file deliberately does not do: store or compare vectors, batch
// the texts (the caller chooses the batch), decide what a stop means for a
// run of many requests (the caller does), or retry.
//
// Threading: any thread; one call blocks its thread for its one request (at
// most kEmbeddingTimeout, or about a second past a raised stop) and shares
// nothing, so calls may run at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "llm/provider_client.h"
#include "llm/settings.h"

namespace stackmere::llm {

inline constexpr std::chrono::milliseconds kEmbeddingTimeout{120000};
// The cause of a request ended by its stop flag. An embedding run reads it
// as its own cancellation and never shows it.
inline constexpr const char* kEmbeddingStopped = "the embedding request was stopped";

// What an embeddings request reads of the settings, taken by value.
struct EmbeddingRequestSettings {
  bool enabled = false;
  ProviderEndpoint endpoint;    // base URL and key (never log the key)
  std::string embedding_model;  // as stored; trimmed before use
};

// The assistant switch, active endpoint and embedding model of loaded settings.
EmbeddingRequestSettings embedding_request_settings(const LlmSettings& settings);

// Whether the texts are document passages or a reader's query.
enum class EmbeddingRole { Query, Passage };

// The texts to send for `model` (already trimmed): for a name that contains
// "e5" but not "e5-mistral" (ASCII letters compared without case), each text
// behind "query: " or "passage: "; otherwise the texts unchanged.
std::vector<std::string> embedding_inputs(std::string_view model, EmbeddingRole role,
                                          const std::vector<std::string>& texts);

// The "input" array of the body.
Json texts_to_json_array(const std::vector<std::string>& texts);

// The compact JSON body: {"input": [...], "model": ...} (ascending key order).
std::string embeddings_request_body(const std::vector<std::string>& inputs, std::string_view model);

// Reads a response document: "data" entries with an "embedding" array of
// numbers (each stored as the nearest float) and an "index" (a non-negative
// integer, else the entry's own position), stable-sorted by index. Failure
// (Model, first fault wins): "the endpoint returned no embeddings", "an
// embedding entry carried no vector", "an embedding contained a
// non-number", "asked for {sent} embeddings and received {entries}".
// Vector lengths are not checked, nor are repeated or skipped indexes.
Result<std::vector<std::vector<float>>> parse_embeddings_response(const Json& document, size_t texts_sent);

// Embeds `texts` in one request. Success: one vector per text, in the order
// of `texts`; an empty list sends nothing and returns an empty list.
// Failure (Model): "no embedding model is selected" when the assistant is off
// or the model is blank (checked before anything else); the provider
// client's texts; "unreadable embedding response: {fault}" for a body that
// cannot be read or is not JSON; parse_embeddings_response's texts. No
// partial list is ever returned. A raised `stop` (may be null: the program
// ending, LlmState::closing, or an embedding run's cancel flag, which the
// program's end raises too) ends the request within about a second, at
// curl's next progress call, with Model kEmbeddingStopped.
Result<std::vector<std::vector<float>>> embed_texts(const EmbeddingRequestSettings& settings,
                                                    const std::vector<std::string>& texts, EmbeddingRole role,
                                                    const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::llm
