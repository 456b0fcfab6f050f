// Repeated keys seen while parsing, with the path to their object.
#include "base/repeated_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stackmere {
namespace {

JsonStep key(std::string k) { return JsonStep{std::move(k), -1}; }
JsonStep at(int64_t i) { return JsonStep{{}, i}; }

TEST(RepeatedKeys, ListedWithThePathToTheirObject) {
  struct Case {
    const char* text;
    std::vector<RepeatedKey> repeats;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2})", {}},
      {R"({"a":1,"a":2})", {{{}, "a"}}},
      {R"({"a":1,"a":2,"a":3})", {{{}, "a"}, {{}, "a"}}},
      // The same key in two objects is no repeat.
      {R"({"x":{"a":1},"y":{"a":2}})", {}},
      {R"({"x":{"a":1,"a":2}})", {{{key("x")}, "a"}}},
      {R"({"list":[1,{"a":1},{"b":1,"b":2}]})", {{{key("list"), at(2)}, "b"}}},
      {R"([[0,{"k":1,"k":1}]])", {{{at(0), at(1)}, "k"}}},
      // A key inside a nested object does not count against its parent.
      {R"({"a":{"a":1},"b":1})", {}},
  };
  for (const Case& c : cases) {
    RepeatedKeyWatch watch;
    Json value = parse_watching_keys(c.text, watch);
    EXPECT_FALSE(value.is_discarded()) << c.text;
    EXPECT_EQ(watch.repeats(), c.repeats) << c.text;
  }
}

TEST(RepeatedKeys, ParsedValueKeepsTheLastAndAFaultKeepsEarlierRepeats) {
  RepeatedKeyWatch watch;
  Json value = parse_watching_keys(R"({"a":1,"a":2})", watch);
  EXPECT_EQ(value, Json::parse(R"({"a":2})"));

  RepeatedKeyWatch broken;
  Json discarded = parse_watching_keys(R"({"a":1,"a":2,)", broken);
  EXPECT_TRUE(discarded.is_discarded());
  ASSERT_EQ(broken.repeats().size(), 1u);
  EXPECT_EQ(broken.repeats()[0].key, "a");
}

}  // namespace
}  // namespace stackmere
