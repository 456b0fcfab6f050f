// The bounded first-in, first-out translation cache.
#include "translation/translation_cache.h"

namespace stackmere::translation {

std::string translation_cache_key(std::string_view engine, std::string_view target_language, std::string_view text) {
  std::string key;
  // The 2 counts the NUL separators, so the key is built in one allocation.
  key.reserve(engine.size() + target_language.size() + text.size() + 2);
  key.append(engine);
  key.push_back('\0');
  key.append(target_language);
  key.push_back('\0');
  key.append(text);
  return key;
}

TranslationCache::TranslationCache(size_t capacity)
    : capacity_(capacity), entries_("translation cache poisoned") {}

std::optional<TranslationResult> TranslationCache::find(const std::string& key) const {
  auto entries = entries_.lock();
  auto hit = entries->by_key.find(key);
  if (hit == entries->by_key.end()) return std::nullopt;
  // The copy is made while the lock is held, so an eviction on another thread cannot pull the
  // entry away.
  return hit->second;
}

void TranslationCache::store(const std::string& key, const TranslationResult& result) {
  auto entries = entries_.lock();
  auto [place, inserted] = entries->by_key.insert_or_assign(key, result);
  // A replaced key is already queued. Queuing it twice would let the older place evict it too
  // early.
  if (!inserted) return;
  entries->insertion_order.push_back(key);
  // Map and queue hold the same keys, so each step drops one entry from both. With a capacity of 0
  // the new entry itself goes at once.
  while (entries->insertion_order.size() > capacity_) {
    entries->by_key.erase(entries->insertion_order.front());
    entries->insertion_order.pop_front();
  }
}

size_t TranslationCache::size() const { return entries_.lock()->by_key.size(); }

// The language runs this initialization once, even when several threads arrive together.
TranslationCache& process_translation_cache() {
  static TranslationCache cache;
  return cache;
}

}  // namespace stackmere::translation
