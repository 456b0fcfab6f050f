// FakeWebServices: the public web translation and read-aloud endpoints,
// played on 127.0.0.1 by a FakeModelServer, and put in force for the
// program's requests while the fake lives. Tests register the reply of each
// endpoint in the services' own shapes (a segment array for translation,
// audio bytes for read-aloud) and read back the recorded requests with their
// form fields decoded.
//
// What this file deliberately does not do: check what it is sent; tests do.
//
// Threading: as FakeModelServer. One FakeWebServices at a time per process
// (it replaces the process's service hosts).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "testing/fake_model_server.h"
#include "translation/web_service_hosts.h"

namespace stackmere::testing {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Decodes "a=1&b=x+y%21" into ordered pairs ("+" is a space).
FormFields decode_form(const std::string& encoded);

// A translation reply: element 0 lists one [translated, source, null]
// segment per text, element 2 the detected language when given.
CannedReply translation_reply(const std::vector<std::string>& segments,
                              const std::optional<std::string>& detected = std::nullopt);

class FakeWebServices {
 public:
  FakeWebServices();

  void answer_translation(CannedReply reply) { server_.on("/translate_a/single", std::move(reply)); }
  void answer_speech(CannedReply reply) { server_.on("/translate_tts", std::move(reply)); }
  // Any other path of the same host (the hops of a redirect chain).
  void answer(const std::string& target, CannedReply reply) { server_.on(target, std::move(reply)); }

  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  std::string base_url() const { return server_.url(); }

 private:
  FakeModelServer server_;
  translation::ScopedWebServiceHosts hosts_;
};

}  // namespace stackmere::testing
