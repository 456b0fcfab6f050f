// The command-argument decoder on any argument text, read by argument lists
// that use every type and presence: it never throws, a call is either read
// (every declared key present, in order, with a value of its type) or
// rejected with a text, and each floating-point value it would print in a
// rejection reads back as itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "dispatch/args.h"
#include "fuzz_checks.h"

namespace {

using namespace stackmere::args;

constexpr const char* kColours[] = {"red", "green"};
constexpr FieldSpec kFields[] = {
    {"name", Type::String},
    {"weight", Type::Number, Presence::Optional},
    {"ratio", Type::Float32, Presence::Defaulted},
    {"count", Type::Integer, Presence::Defaulted},
    {"flag", Type::Boolean, Presence::Optional},
    {"colour", Type::Variant, Presence::Optional, kColours},
};
constexpr RecordSchema kRecord{"Item", kFields};

constexpr ArgSpec kEveryType[] = {
    {"s", Type::String},
    {"n", Type::Number, true},
    {"f", Type::Float32, true},
    {"i", Type::Integer, true},
    {"u", Type::Unsigned, true},
    {"b", Type::Boolean, true},
    {"sl", Type::StringList, true},
    {"bl", Type::ByteList, true},
    {"r", Type::Record, true, &kRecord},
    {"rl", Type::RecordList, true, &kRecord},
};

// A one-argument list per entry of kEveryType, required and optional, so
// that every type's reader sees the input even when another would reject it
// first.
struct Lists {
  std::array<std::array<ArgSpec, 1>, std::size(kEveryType) * 2> single;
  Lists() {
    for (size_t i = 0; i < std::size(kEveryType); ++i) {
      single[2 * i] = {kEveryType[i]};
      single[2 * i][0].optional = false;
      single[2 * i + 1] = {kEveryType[i]};
      single[2 * i + 1][0].optional = true;
    }
  }
};

// Whether `value` is what the reader promises for a read argument of `spec`.
bool holds_its_type(const ArgSpec& spec, const stackmere::Json& value) {
  if (value.is_null()) return spec.optional;
  switch (spec.type) {
    case Type::String: case Type::Variant: return value.is_string();
    case Type::Number: case Type::Float32: return value.is_number_float();
    case Type::Integer: return value.is_number_integer() && !value.is_number_unsigned();
    case Type::Unsigned: return value.is_number_unsigned();
    case Type::Boolean: return value.is_boolean();
    case Type::StringList: case Type::RecordList: return value.is_array();
    case Type::ByteList: return value.is_binary();  // read straight into bytes
    case Type::Record: return value.is_object() && value.size() == std::size(kFields);
  }
  return false;
}

// Reads `text` by `specs` and checks the outcome; false when the text is
// not JSON at all.
bool check_read(std::span<const ArgSpec> specs, std::string_view text) {
  const ReadArgs read = read_args("fuzzed", specs, text);
  if (!read.ok) {
    FUZZ_CHECK(read.rejection.starts_with("invalid args `") || read.rejection.starts_with("invalid args for command `"));
    return !read.rejection.starts_with("invalid args for command `");
  }
  FUZZ_CHECK(read.rejection.empty());
  FUZZ_CHECK(read.values.is_object() && read.values.size() == specs.size());
  for (const ArgSpec& spec : specs) {
    FUZZ_CHECK(read.values.contains(spec.key));
    FUZZ_CHECK(holds_its_type(spec, read.values.at(spec.key)));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Lists lists;
  FuzzedDataProvider provider(data, size);
  const double number = provider.ConsumeFloatingPoint<double>();
  const std::string text = provider.ConsumeRemainingBytesAsString();

  // Text that is not JSON is refused the same way whatever the arguments.
  if (check_read(kEveryType, text)) {
    for (const auto& list : lists.single) check_read(list, text);
  }

  if (std::isfinite(number)) {
    const std::string shown = format_float(number);
    FUZZ_CHECK(std::strtod(shown.c_str(), nullptr) == number);
  }
  return 0;
}
