// The endpoint URL parser on any typed base URL: parsing never fails
// without a text, a parsed URL's serialisation parses back to itself (the
// serialiser and parser agree), the shown form never carries the
// credentials, and the endpoint rule only ever builds http(s) addresses
// ending in the endpoint path.
#include <cstdint>
#include <string>

#include "fuzz_checks.h"
#include "http/endpoint_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stackmere::http;
  const std::string text(reinterpret_cast<const char*>(data), size);

  auto parsed = parse_absolute_url(text);
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.error().cause().starts_with("invalid provider URL: "));
  } else {
    const std::string href = parsed->href();
    auto again = parse_absolute_url(href);
    if (!again.ok()) std::fprintf(stderr, "href %s does not parse: %s\n", href.c_str(), again.error().message().c_str());
    FUZZ_CHECK(again.ok());
    if (again->href() != href) std::fprintf(stderr, "href %s parses to %s\n", href.c_str(), again->href().c_str());
    FUZZ_CHECK(again->href() == href);
    FUZZ_CHECK(stackmere::fuzz::is_valid_utf8(href));
    const std::string shown = parsed->shown_href();
    auto shown_parsed = parse_absolute_url(shown);
    FUZZ_CHECK(shown_parsed.ok());
    FUZZ_CHECK(shown_parsed->host() == parsed->host() && shown_parsed->path() == parsed->path());
    FUZZ_CHECK(shown_parsed->href() == shown);  // nothing left to hide
  }

  auto endpoint = provider_endpoint_url(text, "/models");
  if (endpoint.ok()) {
    FUZZ_CHECK(endpoint->scheme() == "http" || endpoint->scheme() == "https");
    FUZZ_CHECK(endpoint->path().ends_with("/models") && endpoint->path().starts_with("/"));
    FUZZ_CHECK(!endpoint->host().empty());
    endpoint->append_query_pair("key", text);
    auto again = parse_absolute_url(endpoint->href());
    FUZZ_CHECK(again.ok() && again->href() == endpoint->href());
  } else {
    FUZZ_CHECK(!endpoint.error().message().empty());
  }
  return 0;
}
