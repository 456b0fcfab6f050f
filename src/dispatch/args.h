// Reading a command's JSON arguments: the argument text is parsed once, then
// each declared argument is read in declared order by the rules of its type,
// and the first one that cannot be read rejects the call with the bridge's
// text, for example
//   invalid args `startedAt` for command `record_reading_session`: invalid type: floating point `1.5`, expected i64
// The reader's messages ("invalid type: …, expected …", "missing field `…`",
// "duplicate field `…`", "invalid length …") are part of the page contract:
// the page shows them as they stand.
//
// What this file deliberately does not do: know any command. The command
// table (command_table.h) declares the arguments; this file only reads them.
//
// Threading: pure functions over immutable schemas; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace stackmere::args {

// The JSON types an argument or a record field can have.
enum class Type {
  String,      // a string
  Number,      // any number, as a 64-bit float
  Float32,     // any number, narrowed to a 32-bit float
  Integer,     // an integer that fits a signed 64-bit integer; fractions and exponent forms refused
  Unsigned,    // an integer from 0 to 2^64 - 1
  Boolean,     // true or false
  StringList,  // an array of strings
  ByteList,    // an array of integers 0..255
  Record,      // an object (or positional array) read by a RecordSchema
  RecordList,  // an array of such records
  Variant,     // a string naming one of a fixed list of lower-case values
};

// How a record field treats a missing value.
enum class Presence {
  Required,  // missing: "missing field `{}`"; null refused; needed in the array form
  Optional,  // missing or null: none (null); still takes its place in the array form
  Defaulted, // missing: its default (false, "", 0); null refused; may be left off the end of the array form
};

struct FieldSpec {
  const char* key;  // camelCase JSON key (page contract)
  Type type;        // String, Number, Float32, Integer, Boolean or Variant
  Presence presence = Presence::Required;
  std::span<const char* const> variants = {};  // Variant only: the accepted strings
};

struct RecordSchema {
  const char* name;  // as the reader names it: "struct {name}"
  std::span<const FieldSpec> fields;
};

struct ArgSpec {
  const char* key;  // camelCase JSON key (page contract)
  Type type;
  bool optional = false;  // missing or null means none
  const RecordSchema* record = nullptr;  // Record and RecordList only
};

// The outcome of reading a call's arguments.
struct ReadArgs {
  bool ok = false;
  // On success: an object holding every declared argument under its key, in
  // declared order, null where none. Integers are stored as signed 64-bit,
  // unsigned integers as unsigned, numbers as doubles (a 32-bit number already
  // narrowed); a byte list is one binary value (its bytes, read without a
  // document of numbers: see args_text.h); records are objects with every
  // declared field present (null for an optional field without a value, the
  // default for a defaulted one).
  Json values;
  std::string rejection;  // on failure: the full rejection text
};

// Reads `args_json` (empty text counts as {}) for the command `command` by
// `specs`. A body that is valid JSON but not an object has no members. Never
// throws.
ReadArgs read_args(std::string_view command, std::span<const ArgSpec> specs, std::string_view args_json);

// How the reader describes an unexpected value: `integer `5``, `floating
// point `1.5``, `string "x"`, `boolean `true``, `null`, `sequence`, `map`.
std::string describe_unexpected(const Json& value);

// The shortest text that reads back as `value`, written as the reader writes
// floating-point numbers: "1.5", "3.0", "1e300", "1.5e-7".
std::string format_float(double value);

// The name of a type as the command table dump writes it.
const char* type_name(Type type);

}  // namespace stackmere::args
