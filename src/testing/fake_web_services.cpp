// The fake public web services of the tests.
#include "testing/fake_web_services.h"

#include <cstdlib>

namespace stackmere::testing {

namespace {

// Decodes recorded form text into ordered name and value pairs, and builds the translation reply
// and host override used by tests. decode_form splits at the separators before form_decode touches
// either half, so an encoded & or = stays inside its value.
std::string form_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

FormFields decode_form(const std::string& encoded) {
  FormFields fields;
  size_t at = 0;
  // The last field leaves at one past size(), which ends the loop. "a=1&" leaves it equal to
  // size(), so a second, empty pair follows.
  while (at <= encoded.size() && !encoded.empty()) {
    size_t end = encoded.find('&', at);
    if (end == std::string::npos) end = encoded.size();
    std::string pair = encoded.substr(at, end - at);
    size_t eq = pair.find('=');
    fields.emplace_back(form_decode(pair.substr(0, eq)),
                        eq == std::string::npos ? std::string() : form_decode(pair.substr(eq + 1)));
    at = end + 1;
  }
  return fields;
}

CannedReply translation_reply(const std::vector<std::string>& segments, const std::optional<std::string>& detected) {
  Json list = Json::array();
  for (const std::string& segment : segments) list.push_back(Json::array({segment, "source", nullptr}));
  Json value = Json::array({list, nullptr});
  if (detected) value.push_back(*detected);
  return CannedReply::json(200, value.dump());
}

// server_ is declared before hosts_, so its port is known when url() is called here.
FakeWebServices::FakeWebServices() : hosts_(translation::WebServiceHosts{server_.url(), server_.url()}) {}

}  // namespace stackmere::testing
