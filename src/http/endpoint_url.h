// The address of one request to the model endpoint, made from the user's base
// URL: a parser for absolute http(s) URLs that follows the WHATWG URL Standard
// as far as these addresses need it (host, port, path with dot segments,
// query, fragment, percent-encoding, IDNA and IPv4/IPv6 hosts), and the rule
// that appends an endpoint path such as "/models" to the base URL's path.
//
// What this file deliberately does not do: parse relative URLs, keep opaque
// paths of non-special schemes (they are refused before they are used), or
// send anything.
//
// Threading: pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::http {

// A parsed absolute URL, in its serialised pieces.
class ParsedUrl {
 public:
  const std::string& scheme() const { return scheme_; }  // lower case, without ':'
  // The serialised host: lower case, IPv4 dotted-decimal, IPv6 in brackets.
  // Empty for a URL of a non-special scheme.
  const std::string& host() const { return host_; }
  const std::string& path() const { return path_; }  // starts with "/" for http(s)
  const std::optional<std::string>& query() const { return query_; }  // without '?'
  const std::optional<std::string>& fragment() const { return fragment_; }  // without '#'

  void set_path(std::string path) { path_ = std::move(path); }
  // Appends key=value, form-encoded, after any query already there.
  void append_query_pair(std::string_view key, std::string_view value);

  // The whole URL as text (the WHATWG serialisation).
  std::string href() const;
  // The URL as a text may show it to the user: href() without the user name
  // and password a base URL may carry (they are credentials, sent but never
  // shown).
  std::string shown_href() const;

 private:
  friend Result<ParsedUrl> parse_absolute_url(std::string_view text);
  std::string scheme_;
  std::string userinfo_;  // "user" or "user:password", percent-encoded; empty when none
  std::string host_;
  std::string port_;  // digits without leading zeros; empty for none or the scheme's default
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses `text` as an absolute URL. Failure: a Model error whose text is
// "invalid provider URL: " and the parser's description ("empty host",
// "invalid international domain name", "invalid port number", "invalid IPv4
// address", "invalid IPv6 address", "invalid domain character", "relative URL
// without a base"). Leading and trailing C0 controls and spaces are dropped
// and tabs and line breaks removed, as browsers do.
Result<ParsedUrl> parse_absolute_url(std::string_view text);

// The address of `endpoint_path` (such as "/chat/completions" or "/models")
// under `base_url`: white space trimmed from the base, which must parse as an
// absolute http or https URL; its path loses every trailing "/", becomes "/v1"
// when nothing is left, and gets `endpoint_path` appended; query and fragment
// stay. Failures are Model errors: "invalid provider URL: {}" or "provider URL
// must be http or https".
Result<ParsedUrl> provider_endpoint_url(std::string_view base_url, std::string_view endpoint_path);

}  // namespace stackmere::http
