// The translation cache: its key form, hits and misses, and first-in,
// first-out eviction past 256 entries.
#include "translation/translation_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace stackmere::translation {
namespace {

TranslationResult result(const std::string& text) { return {text, "en", "google"}; }

TEST(TranslationCache, KeyJoinsEngineLanguageAndTextWithNul) {
  EXPECT_EQ(translation_cache_key("google", "de", "Hi"), std::string("google\0de\0Hi", 12));
  // The parts cannot run into each other.
  EXPECT_NE(translation_cache_key("a", "bc", "d"), translation_cache_key("ab", "c", "d"));
}

TEST(TranslationCache, HitReturnsStoredCopyAndMissReturnsNone) {
  TranslationCache cache;
  EXPECT_FALSE(cache.find("k").has_value());
  cache.store("k", result("Hallo"));
  EXPECT_EQ(cache.find("k"), result("Hallo"));
  EXPECT_FALSE(cache.find("other").has_value());
}

TEST(TranslationCache, EvictsFirstStoredEvenWhenRecentlyRead) {
  TranslationCache cache;
  for (int i = 0; i < 256; ++i) cache.store("k" + std::to_string(i), result(std::to_string(i)));
  ASSERT_TRUE(cache.find("k0").has_value());  // a hit does not move the key
  cache.store("k256", result("256"));
  EXPECT_EQ(cache.size(), 256u);
  EXPECT_FALSE(cache.find("k0").has_value());
  EXPECT_TRUE(cache.find("k1").has_value());
  EXPECT_TRUE(cache.find("k256").has_value());
}

TEST(TranslationCache, ReplacingKeepsTheKeysPlace) {
  TranslationCache cache(2);
  cache.store("a", result("1"));
  cache.store("b", result("2"));
  cache.store("a", result("3"));  // replaced, still the oldest
  EXPECT_EQ(cache.find("a"), result("3"));
  cache.store("c", result("4"));
  EXPECT_FALSE(cache.find("a").has_value());
  EXPECT_TRUE(cache.find("b").has_value());
  EXPECT_TRUE(cache.find("c").has_value());
}

}  // namespace
}  // namespace stackmere::translation
