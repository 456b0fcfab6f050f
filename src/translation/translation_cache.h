// TranslationCache: the process-wide memory of successful translations, shared
// by the web route and the model route. Keys name the engine, the target
// language and the trimmed text; the cache keeps at most 256 entries and
// forgets the one stored first when a new key would exceed that (a hit does
// not refresh a key, and storing under a present key keeps its place).
// Nothing is written to disk; failures are never stored.
//
// Threading: one mutex guards the map and the queue together; it is held
// for one lookup or one insertion only, never across a network request, so
// two identical requests that start together may both reach the network and
// the later insertion wins. A poisoned lock ends the program.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.h"
#include "translation/translation_result.h"

namespace stackmere::translation {

inline constexpr size_t kTranslationCacheCapacity = 256;

// engine, NUL, target language, NUL, text. `text` is expected trimmed; the
// target language is used exactly as given.
std::string translation_cache_key(std::string_view engine, std::string_view target_language, std::string_view text);

class TranslationCache {
 public:
  explicit TranslationCache(size_t capacity = kTranslationCacheCapacity);

  // A copy of the stored result, or none.
  std::optional<TranslationResult> find(const std::string& key) const;
  // Stores a copy of `result` under `key` and evicts the oldest keys while
  // more than the capacity are held.
  void store(const std::string& key, const TranslationResult& result);
  size_t size() const;

 private:
  struct Entries {
    std::map<std::string, TranslationResult> by_key;
    std::deque<std::string> insertion_order;  // oldest first
  };
  size_t capacity_;
  mutable Guarded<Entries> entries_;
};

// The one cache of the process, created empty on first use.
TranslationCache& process_translation_cache();

}  // namespace stackmere::translation
