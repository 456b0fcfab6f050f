// The argument reader: JSON parsing with repeated-key detection, the readers
// of each argument type, and the reader's message texts. See args.h.
//
// nlohmann exceptions stop here: parsing runs under a try, and every value is
// type-checked before it is taken, so no accessor can throw.
#include "dispatch/args.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/repeated_keys.h"
#include "base/unicode_text.h"
#include "dispatch/args_text.h"

namespace stackmere::args {

namespace {

// The reader's message when a value cannot be read; none when it was read.
using Message = std::optional<std::string>;

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_unexpected(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_unexpected(found) + ", expected " + std::string(expected);
}

// Keys that occurred twice in one object of the argument text, by where
// they occurred. Only the two levels the reader looks at are tracked: the
// argument object itself and the records directly under it (an argument's
// value, or an element of an argument's array).
struct Duplicates {
  std::set<std::string> top;
  std::map<std::pair<std::string, int64_t>, std::set<std::string>> nested;  // (argument key, element index or -1) -> keys

  const std::set<std::string>* in(const std::string& argument, int64_t index) const {
    auto it = nested.find({argument, index});
    return it == nested.end() ? nullptr : &it->second;
  }
};

// Sorts the parse's repeated keys into those of the argument object itself
// and those of each record argument (or record-list element).
Duplicates sort_repeats(const std::vector<RepeatedKey>& repeats) {
  Duplicates out;
  for (const RepeatedKey& repeat : repeats) {
    const JsonPath& path = repeat.path;
    if (path.empty()) {
      out.top.insert(repeat.key);
    } else if (path[0].index < 0 && path.size() == 1) {
      out.nested[{path[0].key, -1}].insert(repeat.key);
    } else if (path[0].index < 0 && path.size() == 2 && path[1].index >= 0) {
      out.nested[{path[0].key, path[1].index}].insert(repeat.key);
    }
  }
  return out;
}

std::string one_of(std::span<const char* const> names) {
  if (names.empty()) return "there are no variants";
  if (names.size() == 1) return std::string("`") + names[0] + "`";
  if (names.size() == 2) return std::string("`") + names[0] + "` or `" + names[1] + "`";
  std::string out = "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += std::string("`") + names[i] + "`";
  }
  return out;
}

Message read_variant(std::span<const char* const> variants, const Json& in, Json& out) {
  auto known = [&](const std::string& name) -> Message {
    for (const char* v : variants)
      if (name == v) return std::nullopt;
    return "unknown variant `" + name + "`, expected " + one_of(variants);
  };
  if (in.is_string()) {
    const auto& name = in.get_ref<const std::string&>();
    if (auto bad = known(name)) return bad;
    out = name;
    return std::nullopt;
  }
  if (in.is_object()) {
    // The externally tagged form {"explain": null} names the value by its key.
    if (in.size() != 1) return invalid_value(in, "map with a single key");
    auto only = in.begin();
    if (auto bad = known(only.key())) return bad;
    if (!only.value().is_null()) return invalid_type(only.value(), "unit");
    out = only.key();
    return std::nullopt;
  }
  return invalid_type(in, "string or map");
}

Message read_integer(const Json& in, Json& out) {
  if (in.is_number_unsigned()) {
    auto value = in.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return invalid_value(in, "i64");
    out = static_cast<int64_t>(value);
    return std::nullopt;
  }
  if (in.is_number_integer()) {
    out = in.get<int64_t>();
    return std::nullopt;
  }
  return invalid_type(in, "i64");
}

double narrow_to_float(double value) {
  // Out-of-range values become infinities, as a float conversion of the
  // page's number would give; the plain cast would be undefined there.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
    return value > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  return static_cast<double>(static_cast<float>(value));
}

// Every type but Record and RecordList. The parsed text is dropped once read,
// so strings are moved out of it rather than copied (a book's page texts come
// to megabytes).
Message read_plain(Type type, std::span<const char* const> variants, Json& in, Json& out) {
  switch (type) {
    case Type::String:
      if (!in.is_string()) return invalid_type(in, "a string");
      out = std::move(in);
      return std::nullopt;
    case Type::Number:
      if (!in.is_number()) return invalid_type(in, "f64");
      out = in.get<double>();
      return std::nullopt;
    case Type::Float32:
      if (!in.is_number()) return invalid_type(in, "f32");
      out = narrow_to_float(in.get<double>());
      return std::nullopt;
    case Type::Integer:
      return read_integer(in, out);
    case Type::Unsigned:
      if (in.is_number_unsigned()) {
        out = in.get<uint64_t>();
        return std::nullopt;
      }
      if (in.is_number_integer()) return invalid_value(in, "u64");  // negative
      return invalid_type(in, "u64");
    case Type::Boolean:
      if (!in.is_boolean()) return invalid_type(in, "a boolean");
      out = in;
      return std::nullopt;
    case Type::Variant:
      return read_variant(variants, in, out);
    case Type::StringList: {
      if (!in.is_array()) return invalid_type(in, "a sequence");
      Json list = Json::array();
      for (auto& element : in) {
        if (!element.is_string()) return invalid_type(element, "a string");
        list.push_back(std::move(element));
      }
      out = std::move(list);
      return std::nullopt;
    }
    case Type::ByteList:
      // An array under a byte-list key was read into bytes while parsing
      // (args_text.h); what reaches here is some other value.
      return invalid_type(in, "a sequence");
    case Type::Record:
    case Type::RecordList:
      break;
  }
  return "unsupported argument type";  // a table error, not a page error
}

Json default_of(Type type) {
  switch (type) {
    case Type::Boolean: return false;
    case Type::Integer: return int64_t{0};
    case Type::Unsigned: return uint64_t{0};
    case Type::Number:
    case Type::Float32: return 0.0;
    default: return "";
  }
}

Message read_field(const FieldSpec& field, Json& in, Json& out) {
  if (field.presence == Presence::Optional && in.is_null()) {
    out = nullptr;
    return std::nullopt;
  }
  return read_plain(field.type, field.variants, in, out);
}

// A record from an object (by key) or an array (by position); `dups` are the
// keys repeated in that object.
Message read_record(const RecordSchema& schema, Json& in, const std::set<std::string>* dups, Json& out) {
  const auto& fields = schema.fields;
  std::vector<std::optional<Json>> values(fields.size());

  if (in.is_object()) {
    auto index_of = [&](const std::string& key) -> std::optional<size_t> {
      for (size_t i = 0; i < fields.size(); ++i)
        if (key == fields[i].key) return i;
      return std::nullopt;
    };
    // Members in the order written; unknown members are ignored.
    for (auto& [key, value] : in.items()) {
      auto i = index_of(key);
      if (!i) continue;
      Json read;
      if (auto bad = read_field(fields[*i], value, read)) return bad;
      values[*i] = std::move(read);
    }
    if (dups) {
      for (const auto& [key, value] : in.items())
        if (index_of(key) && dups->count(key)) return "duplicate field `" + key + "`";
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      if (values[i]) continue;
      switch (fields[i].presence) {
        case Presence::Required: return std::string("missing field `") + fields[i].key + "`";
        case Presence::Optional: values[i] = nullptr; break;
        case Presence::Defaulted: values[i] = default_of(fields[i].type); break;
      }
    }
  } else if (in.is_array()) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i < in.size()) {
        Json read;
        if (auto bad = read_field(fields[i], in[i], read)) return bad;
        values[i] = std::move(read);
      } else if (fields[i].presence == Presence::Defaulted) {
        values[i] = default_of(fields[i].type);
      } else {
        return "invalid length " + std::to_string(in.size()) + ", expected struct " + schema.name + " with " +
               std::to_string(fields.size()) + (fields.size() == 1 ? " element" : " elements");
      }
    }
    if (in.size() > fields.size())
      return "invalid length " + std::to_string(in.size()) + ", expected fewer elements in array";
  } else {
    return invalid_type(in, std::string("struct ") + schema.name);
  }

  Json record = Json::object();
  for (size_t i = 0; i < fields.size(); ++i) record[fields[i].key] = std::move(*values[i]);
  out = std::move(record);
  return std::nullopt;
}

Message read_argument(const ArgSpec& spec, Json& in, const Duplicates& dups, Json& out) {
  if (spec.type == Type::Record) {
    if (!spec.record) return "unsupported argument type";
    return read_record(*spec.record, in, dups.in(spec.key, -1), out);
  }
  if (spec.type == Type::RecordList) {
    if (!spec.record) return "unsupported argument type";
    if (!in.is_array()) return invalid_type(in, "a sequence");
    Json list = Json::array();
    for (size_t i = 0; i < in.size(); ++i) {
      Json element;
      if (auto bad = read_record(*spec.record, in[i], dups.in(spec.key, static_cast<int64_t>(i)), element)) return bad;
      list.push_back(std::move(element));
    }
    out = std::move(list);
    return std::nullopt;
  }
  return read_plain(spec.type, {}, in, out);
}

bool is_blank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

ReadArgs reject(std::string text) {
  ReadArgs out;
  out.rejection = std::move(text);
  return out;
}

std::string argument_error(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

// The string in double quotes with the escapes the reader's messages use.
std::string quoted(const std::string& s) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = text::next_code_point(s, i);
    switch (c) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)) {
      out += "\\u{";
      if (c >= 0x10) out += kHex[(c >> 4) & 0xf];
      out += kHex[c & 0xf];
      out += "}";
      continue;
    }
    text::append_utf8(out, c);
  }
  out += "\"";
  return out;
}

}  // namespace

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "0.0";
  std::string sci(buf, end);  // shortest round-trip digits, e.g. "1.5e+00"
  std::string out;
  if (sci[0] == '-') {
    out = "-";
    sci.erase(0, 1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exponent = std::stoi(sci.substr(e + 1));
  if (digits == "0") return out + "0.0";

  int length = static_cast<int>(digits.size());
  int kk = exponent + 1;  // 10^(kk-1) <= |value| < 10^kk
  int k = kk - length;    // |value| = digits × 10^k
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<size_t>(kk)) + "." + digits.substr(static_cast<size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

std::string describe_unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

const char* type_name(Type type) {
  switch (type) {
    case Type::String: return "string";
    case Type::Number: return "number";
    case Type::Float32: return "number32";
    case Type::Integer: return "integer";
    case Type::Unsigned: return "unsigned";
    case Type::Boolean: return "boolean";
    case Type::StringList: return "string list";
    case Type::ByteList: return "byte list";
    case Type::Record: return "record";
    case Type::RecordList: return "record list";
    case Type::Variant: return "variant";
  }
  return "unknown";
}

ReadArgs read_args(std::string_view command, std::span<const ArgSpec> specs, std::string_view args_json) {
  Json body = Json::object();
  Duplicates dups;
  ParsedArgsText parsed;
  if (!is_blank(args_json)) {
    std::vector<std::string_view> byte_list_keys;
    for (const ArgSpec& spec : specs) {
      if (spec.type == Type::ByteList) byte_list_keys.push_back(spec.key);
    }
    // The parsed value no longer shows repeated keys (the later value
    // replaces the earlier one); the parse lists them as it meets them.
    try {
      parsed = parse_args_text(args_json, byte_list_keys);
    } catch (const Json::exception& e) {
      parsed.syntax_error = e.what();
    }
    if (parsed.syntax_error) {
      return reject("invalid args for command `" + std::string(command) + "`: " + *parsed.syntax_error);
    }
    body = std::move(parsed.body);
    dups = sort_repeats(parsed.repeats);
  }

  ReadArgs out;
  out.values = Json::object();
  for (const ArgSpec& spec : specs) {
    Json* member = nullptr;
    if (body.is_object()) {
      auto it = body.find(spec.key);
      if (it != body.end()) member = &*it;
    }
    if (member && dups.top.count(spec.key))
      return reject(argument_error(spec.key, command, std::string("duplicate field `") + spec.key + "`"));
    if (auto list = parsed.byte_lists.find(spec.key); member && list != parsed.byte_lists.end()) {
      if (list->second.error) return reject(argument_error(spec.key, command, *list->second.error));
      out.values[spec.key] = Json::binary(std::move(list->second.bytes));
      continue;
    }
    if (!member || (spec.optional && member->is_null())) {
      if (!spec.optional)
        return reject(argument_error(spec.key, command,
                                     "command " + std::string(command) + " missing required key " + spec.key));
      out.values[spec.key] = nullptr;
      continue;
    }
    Json value;
    if (auto bad = read_argument(spec, *member, dups, value)) return reject(argument_error(spec.key, command, *bad));
    out.values[spec.key] = std::move(value);
  }
  out.ok = true;
  return out;
}

}  // namespace stackmere::args
