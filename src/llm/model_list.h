// The model list of the endpoint: the provider's `/models` answer read
// strictly, each entry turned into a `ModelInfo` for the settings page, the
// plain and the embeddings-only lists merged and sorted, and the choice of
// which preset's endpoint is asked.
//
// What this file deliberately does not do: load the settings (the command
// body does) or log the key; the key travels only in the request header.
//
// Threading: any thread. A listing blocks for its two requests (each up to
// kModelListTimeout); it takes no lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "llm/provider_client.h"

namespace stackmere::llm {

inline constexpr std::chrono::milliseconds kModelListTimeout{120000};
// The longest model list read. A hosted router's list of several hundred
// models with their descriptions is about a megabyte; a longer answer is
// no list a person picks from, and the settings page would have to draw
// every entry of it.
inline constexpr size_t kLongestModelList = size_t{16} << 20;

// A provider entry, as far as it is read (the provider's snake_case keys).
struct ModelEntry {
  std::string id;                                             // "id", required
  std::optional<std::vector<std::string>> output_modalities;  // "architecture"."output_modalities"; nullopt without architecture
  std::optional<std::string> prompt_price;                    // "pricing"."prompt": per token, decimal text
  std::optional<std::string> completion_price;                // "pricing"."completion"
  std::optional<uint32_t> context_length;                     // "context_length"
  bool reasoning_mandatory = false;                           // "reasoning"."mandatory"
  bool reasoning_default_enabled = false;                     // "reasoning"."default_enabled"
};

enum class ModelKind { Chat, Embedding, Unknown };

struct ModelInfo {
  std::string id;
  ModelKind kind = ModelKind::Unknown;
  std::optional<uint32_t> context;
  std::optional<double> input_price;   // per million input tokens
  std::optional<double> output_price;  // per million output tokens
  bool reasons_by_default = false;
};

// `ModelInfo` for the page. Page contract: keys id, kind ("chat" |
// "embedding" | "unknown"), context, inputPrice, outputPrice,
// reasonsByDefault, in this order; an absent, infinite or NaN value is null.
Json model_info_json(const ModelInfo& info);

// Reads a `/models` body: one JSON object with a `data` array of entries,
// only white space after it. Unreadable (nullopt) when it is not JSON, a
// record key it reads is given twice, a required key is missing, or a value
// has the wrong type (a price as a number, a context_length that is negative,
// fractional or above 2^32-1, output_modalities null). Other keys are ignored.
std::optional<std::vector<ModelEntry>> parse_models_payload(std::string_view body);

// A price text per token as a price per million tokens: the whole text must
// be a decimal floating-point number (optional sign, digits with an optional
// point, optional exponent, or inf / infinity / nan in any case, no spaces).
std::optional<double> price_per_million(std::string_view text);

ModelInfo model_info_from_entry(const ModelEntry& entry);

// Appends to `first` the entries of `second` whose id `first` lacks, in
// `second`'s order (duplicates within either list stay).
void merge_model_lists(std::vector<ModelInfo>& first, const std::vector<ModelInfo>& second);

// Stable sort by id, compared as UTF-8 bytes.
void sort_models_by_id(std::vector<ModelInfo>& models);

// One GET of `/models` under the endpoint's base URL, with the query pair
// output_modalities=<modality> when one is given. Failure: the provider
// client's Model errors, or Model "the endpoint did not return a model list:
// {fault}" when the body cannot be read or parsed. A raised `stop` (the
// program ending; may be null) ends the request within about a second with
// Model kProgramEndingCause.
Result<std::vector<ModelInfo>> list_provider_models(const ProviderEndpoint& endpoint,
                                                    std::optional<std::string_view> output_modality,
                                                    const std::atomic<bool>* stop = nullptr);

// The whole listing: the plain list, then the embeddings list (whose failure
// is only logged, a warning under "app_lib::llm::provider"), merged and
// sorted by id. Failure: the plain list's error. `stop` as above.
Result<std::vector<ModelInfo>> list_endpoint_models(const ProviderEndpoint& endpoint,
                                                    const std::atomic<bool>* stop = nullptr);

// Which endpoint a listing asks. `requested` is trimmed; when the result is
// non-empty and differs from `active_preset`, the profile saved under it is
// used (its base URL and key), and a preset without one fails with
// InvalidInput "{name} has not been set up under Assistant yet". Otherwise
// the active endpoint.
Result<ProviderEndpoint> choose_listing_endpoint(const std::string& active_preset, const ProviderEndpoint& active,
                                                 const std::map<std::string, ProviderEndpoint>& profiles,
                                                 const std::optional<std::string>& requested);

}  // namespace stackmere::llm
