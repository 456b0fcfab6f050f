// Parsing of absolute http(s) URLs after the WHATWG URL Standard, and the
// endpoint address rule of the provider client. The parser is the standard's
// state machine cut down to absolute URLs: special schemes (http, https, ws,
// wss, ftp) are taken apart fully; "file" and non-special schemes only have
// their scheme read, since the provider client refuses them anyway.
#include "http/endpoint_url.h"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/unicode_text.h"
#include "http/form_encoding.h"

namespace stackmere::http {

namespace {

// Turns the text of an absolute URL into normalised pieces and builds provider endpoint addresses
// from them. parse_absolute_url cuts the text into credentials, host, port, path, query and
// fragment, and passes them through the helpers above it before storing them in a ParsedUrl; the
// first piece that fails ends the parse with an error. href joins the stored pieces without
// encoding them again, so they must already be escaped when stored. The helpers share no state and
// fold letter case for ASCII only, whatever the locale.
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The percent-encode sets of the standard, over bytes of UTF-8 text. Every
// byte outside printable ASCII is in all of them.
enum class EncodeSet { Fragment, SpecialQuery, Path, Userinfo };

// The percent sign is in none of the sets, so escapes already present pass through unchanged:
// "%20" in a path stays "%20" and does not become "%2520".
bool in_encode_set(unsigned char b, EncodeSet set) {
  if (b < 0x20 || b > 0x7E) return true;
  auto in = [b](std::string_view chars) { return chars.find(static_cast<char>(b)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::Fragment: return in(" \"<>`");
    case EncodeSet::SpecialQuery: return in(" \"#<>'");
    case EncodeSet::Path: return in(" \"#<>?`{}");
    case EncodeSet::Userinfo: return in(" \"#<>?`{}/:;=@[\\]^|");
  }
  return false;
}

// Works byte by byte, so a character of two UTF-8 bytes becomes two escapes.
void append_encoded(std::string& out, char c, EncodeSet set) {
  auto b = static_cast<unsigned char>(c);
  if (!in_encode_set(b, set)) {
    out += c;
    return;
  }
  append_percent_escape(out, b);
}

// Returns -1 for a non-digit. Callers with a smaller radix must also compare the result with that
// radix, since 'a' gives 10 here.
int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  char l = ascii_lower(c);
  if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  return -1;
}

// Decodes once, from left to right: "%2541" becomes "%41", not "A". A percent sign without two hex
// digits after it is kept as it stands. The result can hold any byte, so callers must check it
// after decoding, not before.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Also decides which schemes are parsed in full: is_special_with_host asks only whether there is a
// value here, and the port code dereferences the result on the strength of that test.
std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_with_host(std::string_view scheme) { return default_port(scheme).has_value(); }

AppError url_error(std::string_view description) {
  return AppError::model("invalid provider URL: " + std::string(description));
}

// --- Hosts ------------------------------------------------------------------

std::string serialise_ipv6(const std::array<uint16_t, 8>& pieces) {
  // The first longest run of two or more zero pieces is written as "::".
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // The strict comparison keeps the first of equally long runs, and best_len starting at 1
    // leaves a lone zero written as "0". For 1:0:0:2:0:0:0:3 the run at index 4 with length 3
    // wins, giving "[1:0:0:2::3]".
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // A piece before the run has already written its own colon, so one more completes the "::";
      // a run at index 0 has none before it and writes both.
      out += (i == 0) ? "::" : ":";
      // One less than the run's length, because the loop's own ++i takes the last step.
      i += best_len - 1;
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%x", pieces[i]);
    out += buf;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

Result<std::string> parse_ipv6(std::string_view inside) {
  // inet_pton needs a terminated string, which a view into the middle of the URL is not.
  std::string text(inside);
  unsigned char bytes[16];
  if (text.empty() || inet_pton(AF_INET6, text.c_str(), bytes) != 1) return url_error("invalid IPv6 address");
  std::array<uint16_t, 8> pieces{};
  // inet_pton writes the high byte of each piece first: bytes 0x20 and 0x01 make 0x2001.
  for (int i = 0; i < 8; ++i) pieces[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  return serialise_ipv6(pieces);
}

// An IPv4 number: decimal, "0x" hexadecimal or leading-zero octal. Values are
// capped just above 2^32, which is enough to tell every too-large one.
std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    // "0x7f" gives 127 and "017" gives 15. A bare "0x" has no digits left, so the loop does not
    // run and it counts as 0.
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  uint64_t value = 0;
  for (char c : s) {
    int d = hex_value(c);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * radix + d;
    // Capping at each digit keeps the next multiplication inside 64 bits however long the number
    // is, and the capped value still exceeds the largest limit in parse_ipv4, 2^32.
    if (value > (uint64_t{1} << 33)) value = uint64_t{1} << 33;
  }
  return value;
}

// The host's labels between full stops, empty ones included.
std::vector<std::string_view> split_at_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Decides whether parse_host must read the host as IPv4. One trailing full stop is ignored, so
// "10.0.0.1." counts as a number, while "v1.example" does not.
bool ends_in_a_number(std::string_view host) {
  std::vector<std::string_view> parts = split_at_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts = split_at_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return url_error("invalid IPv4 address");
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return url_error("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return url_error("invalid IPv4 address");
  }
  // The last number fills all the bytes the earlier ones leave over. With four parts it must be
  // below 2^8, with two below 2^24, with one below 2^32.
  uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return url_error("invalid IPv4 address");
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24 & 0xFF) + "." + std::to_string(address >> 16 & 0xFF) + "." +
         std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

// UTS #46 ToASCII with the standard's options: non-transitional, CheckBidi and
// CheckJoiners on, CheckHyphens, STD3 rules and DNS lengths off.
Result<std::string> domain_to_ascii(const std::string& domain) {
  bool needs_idna = false;
  for (char c : domain) needs_idna = needs_idna || static_cast<unsigned char>(c) >= 0x80;
  std::string lowered = ascii_lowercase(domain);
  // Plain ASCII names need only lowercasing and skip ICU. The "xn--" search runs on the lowercased
  // text, so "XN--" labels also go through ICU's validation.
  if (!needs_idna && lowered.find("xn--") == std::string::npos) return lowered;

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                      &status),
      &uidna_close);
  if (U_FAILURE(status)) return url_error("invalid international domain name");
  // A first guess at the size; the retry below covers names that need more.
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  int32_t length = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                          static_cast<int32_t>(out.size()), &info, &status);
  // On overflow ICU returns the length it needs. The status must be reset before the second call,
  // because ICU functions do nothing when handed a failed status.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<size_t>(length), '\0');
    info = UIDNA_INFO_INITIALIZER;
    length = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                    static_cast<int32_t>(out.size()), &info, &status);
  }
  // ICU reports these length, hyphen and empty-label errors in info.errors without an option to
  // turn them off, so they are masked out here to get the rules named above. Any other error bit
  // refuses the name.
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return url_error("invalid international domain name");
  // Cuts the unused zero bytes off the buffer; left in, they would fail the forbidden-character
  // check in parse_host.
  out.resize(static_cast<size_t>(length));
  if (out.empty()) return url_error("invalid international domain name");
  return out;
}

bool is_forbidden_domain_char(unsigned char b) {
  if (b <= 0x20 || b == 0x7F) return true;
  return std::string_view("#%/:<>?@[\\]^|").find(static_cast<char>(b)) != std::string_view::npos;
}

// The order of steps matters. Decoding and IDNA mapping come before the character check, so
// "a%2Fb" is refused as "a/b", and the IPv4 test sees the mapped text, so digits written as
// escapes or in full-width form are still read as an address.
Result<std::string> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    // The size test refuses a lone "[", and keeps the length passed to substr from going below
    // zero.
    if (input.back() != ']' || input.size() < 2) return url_error("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  SM_TRY_ASSIGN(std::string ascii, domain_to_ascii(percent_decode(input)));
  for (char c : ascii) {
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) return url_error("invalid domain character");
  }
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

// --- Paths --------------------------------------------------------------------

bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
// Escaped dots count as dots. They can be matched in the partly built segment because the path set
// leaves "%2e" untouched.
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The path of a special URL: "/" and "\" separate segments, dot segments
// are resolved, the rest is percent-encoded with the path set.
std::string parse_special_path(std::string_view input) {
  // The slash that starts the path opens the first segment.
  if (!input.empty() && (input.front() == '/' || input.front() == '\\')) input.remove_prefix(1);
  std::vector<std::string> segments;
  std::string buffer;
  // Runs one step past the last character so that the final segment is closed by the same code as
  // the others. Even an empty input thus yields one empty segment, and the path is "/".
  for (size_t i = 0;; ++i) {
    bool at_end = i == input.size();
    char c = at_end ? '\0' : input[i];
    bool separator = !at_end && (c == '/' || c == '\\');
    if (at_end || separator) {
      if (is_double_dot(buffer)) {
        // At the root there is nothing to remove, so surplus ".." segments are dropped.
        if (!segments.empty()) segments.pop_back();
        // A dot segment at the very end leaves an empty segment behind, which keeps the closing
        // slash: "/a/b/.." becomes "/a/", while "/a/../b" becomes "/b".
        if (!separator) segments.emplace_back();
      } else if (is_single_dot(buffer)) {
        if (!separator) segments.emplace_back();
      } else {
        segments.push_back(buffer);
      }
      buffer.clear();
      if (at_end) break;
      continue;
    }
    append_encoded(buffer, c, EncodeSet::Path);
  }
  std::string path;
  for (const std::string& segment : segments) path += "/" + segment;
  return path;
}

std::string encode_all(std::string_view s, EncodeSet set) {
  std::string out;
  for (char c : s) append_encoded(out, c, set);
  return out;
}

}  // namespace

// Adds to whatever query the URL already has: "a=1" with key "k" and value "v" becomes "a=1&k=v".
// An absent or empty query gets no leading '&'.
void ParsedUrl::append_query_pair(std::string_view key, std::string_view value) {
  std::string query = query_.value_or("");
  if (!query.empty()) query += '&';
  append_form_encoded(query, key);
  query += '=';
  append_form_encoded(query, value);
  query_ = std::move(query);
}

std::string ParsedUrl::href() const {
  std::string out = scheme_ + ":";
  // The host is empty for a URL kept as a scheme alone, which is then written as just the scheme
  // and its colon.
  if (!host_.empty()) {
    out += "//";
    if (!userinfo_.empty()) out += userinfo_ + "@";
    out += host_;
    if (!port_.empty()) out += ":" + port_;
  }
  out += path_;
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

// The form for display: credentials are cleared on a copy, so this object still holds them for
// href.
std::string ParsedUrl::shown_href() const {
  ParsedUrl shown = *this;
  shown.userinfo_.clear();
  return shown.href();
}

Result<ParsedUrl> parse_absolute_url(std::string_view text) {
  // Browsers drop C0 controls and spaces around a URL and tabs and line
  // breaks inside it.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  }

  ParsedUrl url;
  size_t colon = std::string::npos;
  if (!input.empty() && is_ascii_alpha(input[0])) {
    for (size_t i = 1; i < input.size(); ++i) {
      char c = input[i];
      if (c == ':') {
        colon = i;
        break;
      }
      if (!(is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.')) break;
    }
  }
  if (colon == std::string::npos) return url_error("relative URL without a base");
  url.scheme_ = ascii_lowercase(std::string_view(input).substr(0, colon));
  if (!is_special_with_host(url.scheme_)) {
    // Kept as a scheme alone: nothing of it is used beyond the scheme test.
    return url;
  }

  std::string_view rest = std::string_view(input).substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  // A backslash ends the authority just as a slash does, as in the path of a special URL.
  size_t authority_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  // The last '@' divides credentials from host: in "user:p@ss@host" the host is "host" and the
  // password is "p@ss", whose '@' is then stored as an escape.
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view credentials = authority.substr(0, at);
    // Only the first ':' separates name and password; later ones belong to the password and are
    // escaped.
    size_t split = credentials.find(':');
    std::string username = encode_all(credentials.substr(0, split), EncodeSet::Userinfo);
    std::string password =
        split == std::string_view::npos ? "" : encode_all(credentials.substr(split + 1), EncodeSet::Userinfo);
    // An '@' inside the credentials is part of them.
    if (!password.empty()) {
      url.userinfo_ = username + ":" + password;
    } else {
      url.userinfo_ = username;
    }
    authority = authority.substr(at + 1);
    if (authority.empty()) return url_error("empty host");
  }

  // The port starts at the first ':' outside brackets.
  size_t port_colon = std::string_view::npos;
  // Colons inside brackets belong to an IPv6 address: in "[::1]:8080" only the last one starts the
  // port.
  bool in_brackets = false;
  for (size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) {
      port_colon = i;
      break;
    }
  }
  std::string_view host_text = authority.substr(0, port_colon);
  if (host_text.empty()) return url_error("empty host");
  if (port_colon != std::string_view::npos) {
    std::string_view port_text = authority.substr(port_colon + 1);
    uint32_t port = 0;
    for (char c : port_text) {
      if (!is_ascii_digit(c)) return url_error("invalid port number");
      port = port * 10 + static_cast<uint32_t>(c - '0');
      // Checked after each digit, so a long run of digits is refused before the 32-bit sum could
      // wrap.
      if (port > 65535) return url_error("invalid port number");
    }
    if (!port_text.empty() && port != *default_port(url.scheme_)) url.port_ = std::to_string(port);
  }
  SM_TRY_ASSIGN(url.host_, parse_host(host_text));

  size_t query_start = rest.find('?');
  size_t fragment_start = rest.find('#');
  if (query_start != std::string_view::npos && fragment_start != std::string_view::npos &&
      query_start > fragment_start) {
    query_start = std::string_view::npos;  // a '?' inside the fragment
  }
  // npos is the largest size_t, so the minimum is whichever mark comes first, or the whole rest
  // when there is neither.
  size_t path_end = std::min(query_start, fragment_start);
  url.path_ = parse_special_path(rest.substr(0, path_end));
  if (query_start != std::string_view::npos) {
    std::string_view query = rest.substr(query_start + 1);
    // The 1 is for the '?' already removed. In "/v1?a=b#c" the marks are at 3 and 7, so 7 - 3 - 1
    // = 3 characters remain: "a=b".
    if (fragment_start != std::string_view::npos) query = query.substr(0, fragment_start - query_start - 1);
    url.query_ = encode_all(query, EncodeSet::SpecialQuery);
  }
  if (fragment_start != std::string_view::npos) {
    url.fragment_ = encode_all(rest.substr(fragment_start + 1), EncodeSet::Fragment);
  }
  return url;
}

// Joins a provider's base address and an endpoint's path. endpoint_path must begin with a slash,
// since none is added between the two, and it is not percent-encoded here.
Result<ParsedUrl> provider_endpoint_url(std::string_view base_url, std::string_view endpoint_path) {
  SM_TRY_ASSIGN(ParsedUrl url, parse_absolute_url(text::trim(base_url)));
  if (url.scheme() != "http" && url.scheme() != "https") {
    return AppError::model("provider URL must be http or https");
  }
  std::string path = url.path();
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "/v1";
  url.set_path(path + std::string(endpoint_path));
  return url;
}

}  // namespace stackmere::http
