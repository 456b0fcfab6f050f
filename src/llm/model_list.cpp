// The model list: strict reading of the provider's answer, the mapping to
// ModelInfo, merging, sorting and the two requests of a listing.
#include "llm/model_list.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <unordered_set>

#include "base/log.h"
#include "base/program_end.h"
#include "base/repeated_keys.h"
#include "base/unicode_text.h"

namespace stackmere::llm {

namespace {

constexpr std::string_view kLogTarget = "app_lib::llm::provider";

// --- Duplicate keys -------------------------------------------------------------
//
// The JSON reader keeps the last of two equal keys, so duplicates are caught
// while parsing: the path to the object with the repeat tells which record
// it is, and a key that record reads may occur once per object. Keys a
// record ignores may repeat.

enum class Record { Payload, Entry, Architecture, Pricing, Reasoning, Ignored };

// These keys must match what parse_models_payload and read_entry look up. If a new key is read
// there but not listed here, a repeat of it goes unnoticed and the last value silently wins.
bool record_reads(Record record, const std::string& key) {
  switch (record) {
    case Record::Payload: return key == "data";
    case Record::Entry:
      return key == "id" || key == "architecture" || key == "pricing" || key == "context_length" ||
             key == "reasoning";
    case Record::Architecture: return key == "output_modalities";
    case Record::Pricing: return key == "prompt" || key == "completion";
    case Record::Reasoning: return key == "mandatory" || key == "default_enabled";
    default: return false;
  }
}

// The record of the object at `path`: the payload at the top, an entry of
// its "data" array, or one of an entry's three objects.
Record record_at(const JsonPath& path) {
  if (path.empty()) return Record::Payload;
  // A non-negative index marks a step into an array. The path data, 3, pricing is therefore the
  // pricing object of the fourth entry, while an object reached through a "data" that is itself an
  // object is ignored.
  if (path.size() < 2 || path[0].key != "data" || path[1].index < 0) return Record::Ignored;
  if (path.size() == 2) return Record::Entry;
  if (path.size() == 3) {
    if (path[2].key == "architecture") return Record::Architecture;
    if (path[2].key == "pricing") return Record::Pricing;
    if (path[2].key == "reasoning") return Record::Reasoning;
  }
  return Record::Ignored;
}

// Parses `body` as JSON; nullopt when it is not JSON (trailing text
// included) or a read key repeats.
std::optional<Json> parse_without_duplicates(std::string_view body) {
  RepeatedKeyWatch watch;
  Json value = parse_watching_keys(body, watch);
  if (value.is_discarded()) return std::nullopt;
  // The repeats were gathered during the parse, since the finished value no longer shows them. Two
  // "description" keys in an entry pass, but two "id" keys make the whole body unreadable.
  for (const RepeatedKey& repeat : watch.repeats()) {
    if (record_reads(record_at(repeat.path), repeat.key)) return std::nullopt;
  }
  return value;
}

// --- Typed reading ------------------------------------------------------------------

// A member that may be absent or null: nullptr then.
const Json* optional_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// False means a wrong type only. An absent or null member returns true and leaves `out` as it was,
// so callers must not take true to mean that a value was found.
bool read_optional_string(const Json& object, const char* key, std::optional<std::string>& out) {
  const Json* value = optional_member(object, key);
  if (value == nullptr) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// A boolean that defaults to false when absent; null is a wrong type.
bool read_defaulted_bool(const Json& object, const char* key, bool& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

// Any wrong type in a key that is read gives up the entry, and parse_models_payload then gives up
// the whole list. An empty id is still accepted, as only its presence and type are checked.
std::optional<ModelEntry> read_entry(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  ModelEntry entry;
  auto id = value.find("id");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  entry.id = id->get<std::string>();

  if (const Json* architecture = optional_member(value, "architecture")) {
    if (!architecture->is_object()) return std::nullopt;
    // An architecture without output_modalities yields an empty list, not nullopt.
    // model_info_from_entry treats both as an unknown kind.
    std::vector<std::string> modalities;
    // This uses find and not optional_member, so that a null list reaches the array check and is
    // refused.
    auto list = architecture->find("output_modalities");
    if (list != architecture->end()) {
      if (!list->is_array()) return std::nullopt;
      for (const Json& modality : *list) {
        if (!modality.is_string()) return std::nullopt;
        modalities.push_back(modality.get<std::string>());
      }
    }
    entry.output_modalities = std::move(modalities);
  }
  if (const Json* pricing = optional_member(value, "pricing")) {
    if (!pricing->is_object()) return std::nullopt;
    if (!read_optional_string(*pricing, "prompt", entry.prompt_price) ||
        !read_optional_string(*pricing, "completion", entry.completion_price)) {
      return std::nullopt;
    }
  }
  if (const Json* context = optional_member(value, "context_length")) {
    // The type check must come first, because -1 and 4096.0 are not unsigned integers and must not
    // reach the conversion. The range check then makes the cast below lossless: 4294967295 passes
    // and 4294967296 is refused.
    if (!context->is_number_unsigned() || context->get<uint64_t>() > UINT32_MAX) return std::nullopt;
    entry.context_length = static_cast<uint32_t>(context->get<uint64_t>());
  }
  // A null "reasoning" leaves both flags false, yet a null flag inside the object is refused,
  // because read_defaulted_bool accepts only a real boolean.
  if (const Json* reasoning = optional_member(value, "reasoning")) {
    if (!reasoning->is_object()) return std::nullopt;
    if (!read_defaulted_bool(*reasoning, "mandatory", entry.reasoning_mandatory) ||
        !read_defaulted_bool(*reasoning, "default_enabled", entry.reasoning_default_enabled)) {
      return std::nullopt;
    }
  }
  return entry;
}

// --- Prices ---------------------------------------------------------------------------

bool iequals(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal is given no end for `b` and would otherwise
  // read past it. The casts are needed because std::tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The syntax is checked by hand because strtod alone is too lenient: it skips leading spaces,
// reads hexadecimal and stops quietly at trailing text. For "1.5e-6" the scan finds one whole
// digit, one fraction digit and one exponent digit, and ends at the end of the text.
bool is_decimal_number(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::string_view rest = s.substr(i);
  if (iequals(rest, "inf") || iequals(rest, "infinity") || iequals(rest, "nan")) return true;
  // The lambda moves the shared position `i` past a run of digits and returns the length of the
  // run, so the order of the calls matters.
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  size_t whole = digits();
  size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (whole + fraction == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An exponent mark needs at least one digit after it, so "1e" and "1e-" are refused.
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// strtod in the C locale, whatever locale the desktop set for the process.
double parse_c_double(const std::string& text) {
  // The locale object is created on the first call and kept for the life of the process. Under a
  // locale with a decimal comma, plain strtod would stop at the point and read "0.5" as 0.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

Json optional_number(const std::optional<double>& value) {
  // JSON has no way to write infinity or NaN, so such a price is shown as absent. It can get this
  // far because price_per_million accepts "inf" and "nan".
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

const char* kind_name(ModelKind kind) {
  switch (kind) {
    case ModelKind::Chat: return "chat";
    case ModelKind::Embedding: return "embedding";
    case ModelKind::Unknown: return "unknown";
  }
  return "unknown";
}

}  // namespace

Json model_info_json(const ModelInfo& info) {
  Json out = Json::object();
  // Page contract: keys and their order.
  out["id"] = info.id;
  out["kind"] = kind_name(info.kind);
  // Both branches are wrapped in Json because the conditional operator needs a common type for a
  // number and null.
  out["context"] = info.context ? Json(*info.context) : Json(nullptr);
  out["inputPrice"] = optional_number(info.input_price);
  out["outputPrice"] = optional_number(info.output_price);
  out["reasonsByDefault"] = info.reasons_by_default;
  return out;
}

// One unreadable entry fails the whole body; it is not skipped. An empty data array succeeds with
// an empty vector, which callers must keep apart from nullopt.
std::optional<std::vector<ModelEntry>> parse_models_payload(std::string_view body) {
  std::optional<Json> payload = parse_without_duplicates(body);
  if (!payload || !payload->is_object()) return std::nullopt;
  auto data = payload->find("data");
  if (data == payload->end() || !data->is_array()) return std::nullopt;
  std::vector<ModelEntry> entries;
  entries.reserve(data->size());
  for (const Json& value : *data) {
    std::optional<ModelEntry> entry = read_entry(value);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// A price of "0.000002" per token becomes about 2 per million. A negative sign is kept, and a text
// too large for a double, such as "1e400", becomes infinity and later null on the page.
std::optional<double> price_per_million(std::string_view text) {
  if (!is_decimal_number(text)) return std::nullopt;
  return parse_c_double(std::string(text)) * 1000000.0;
}

ModelInfo model_info_from_entry(const ModelEntry& entry) {
  ModelInfo info;
  info.id = entry.id;
  if (!entry.output_modalities || entry.output_modalities->empty()) {
    info.kind = ModelKind::Unknown;
  } else {
    // One embedding modality outweighs the others, so a model listing "text" and "embeddings"
    // counts as an embedding model. Any other non-empty list makes it a chat model.
    bool embedding = std::any_of(entry.output_modalities->begin(), entry.output_modalities->end(),
                                 [](const std::string& m) { return m == "embedding" || m == "embeddings"; });
    info.kind = embedding ? ModelKind::Embedding : ModelKind::Chat;
  }
  // A price text that is not a number leaves the price empty and the model in the list, unlike a
  // price of the wrong JSON type, which read_entry refuses.
  if (entry.prompt_price) info.input_price = price_per_million(*entry.prompt_price);
  if (entry.completion_price) info.output_price = price_per_million(*entry.completion_price);
  info.context = entry.context_length;
  info.reasons_by_default = entry.reasoning_mandatory || entry.reasoning_default_enabled;
  return info;
}

void merge_model_lists(std::vector<ModelInfo>& first, const std::vector<ModelInfo>& second) {
  // The set holds only the ids `first` had at the start and is not updated in the loop. Merging b,
  // c, c into a, b therefore gives a, b, c, c.
  std::unordered_set<std::string> ids;
  for (const ModelInfo& model : first) ids.insert(model.id);
  for (const ModelInfo& model : second) {
    if (ids.count(model.id) == 0) first.push_back(model);
  }
}

// Models with the same id keep the order they had after the merge. Capitals sort before small
// letters, so "Zeta" comes before "alpha".
void sort_models_by_id(std::vector<ModelInfo>& models) {
  // std::string compares its chars as unsigned bytes, which is UTF-8 byte order.
  std::stable_sort(models.begin(), models.end(), [](const ModelInfo& a, const ModelInfo& b) { return a.id < b.id; });
}

Result<std::vector<ModelInfo>> list_provider_models(const ProviderEndpoint& endpoint,
                                                    std::optional<std::string_view> output_modality,
                                                    const std::atomic<bool>* stop) {
  SM_TRY_ASSIGN(http::ParsedUrl url, http::provider_endpoint_url(endpoint.base_url, "/models"));
  if (output_modality) url.append_query_pair("output_modalities", *output_modality);
  ClientOptions options;
  options.total_timeout = kModelListTimeout;
  options.longest_body = kLongestModelList;
  SM_TRY_ASSIGN(LlmClient client, build_llm_client(options));
  ProviderRequest request = ProviderRequest::get(url);
  decorate_provider_request(request, endpoint);
  SM_TRY_ASSIGN(ProviderResponse response, client.send(request, nullptr, stop));
  // This comes before the body is looked at, so that a request cut off by the program ending is
  // reported as such and not as an unreadable list.
  SM_TRY(unless_program_ending(stop, ErrorKind::Model));

  const std::string kUnreadable = "the endpoint did not return a model list: ";
  // A body that broke off is refused before parsing, and the transport's own fault is reported
  // instead of the general decoding one.
  if (response.end == BodyEnd::Fault) return AppError::model(kUnreadable + response.fault);
  std::optional<std::vector<ModelEntry>> entries = parse_models_payload(response.body);
  if (!entries) return AppError::model(kUnreadable + http::fault_description(http::TransportFault::Decode, url));

  std::vector<ModelInfo> models;
  models.reserve(entries->size());
  for (const ModelEntry& entry : *entries) models.push_back(model_info_from_entry(entry));
  return models;
}

Result<std::vector<ModelInfo>> list_endpoint_models(const ProviderEndpoint& endpoint, const std::atomic<bool>* stop) {
  // This list is required: its failure returns at once, and the embeddings request is not made.
  SM_TRY_ASSIGN(std::vector<ModelInfo> models, list_provider_models(endpoint, std::nullopt, stop));
  // Endpoints that cannot filter by modality answer the plain list again or
  // refuse; either way the plain list stands on its own.
  Result<std::vector<ModelInfo>> embedding_models = list_provider_models(endpoint, "embeddings", stop);
  // Without this check a second request cut off by the program ending would be logged as the
  // endpoint's refusal, and the listing would return the plain list as a success.
  SM_TRY(unless_program_ending(stop, ErrorKind::Model));
  if (embedding_models.ok()) {
    merge_model_lists(models, embedding_models.value());
  } else {
    log::warn(kLogTarget, "the endpoint would not list embedding models: " + embedding_models.error().message());
  }
  // Sorting comes last because the merge appends the added embedding models at the end.
  sort_models_by_id(models);
  return models;
}

Result<ProviderEndpoint> choose_listing_endpoint(const std::string& active_preset, const ProviderEndpoint& active,
                                                 const std::map<std::string, ProviderEndpoint>& profiles,
                                                 const std::optional<std::string>& requested) {
  if (!requested) return active;
  std::string name = text::trim(*requested);
  // The active preset's name leads to the active endpoint even when a profile is saved under that
  // name. The comparison and the lookup below are both case-sensitive.
  if (name.empty() || name == active_preset) return active;
  auto profile = profiles.find(name);
  if (profile == profiles.end()) return AppError::invalid_input(name + " has not been set up under Assistant yet");
  return profile->second;
}

}  // namespace stackmere::llm
