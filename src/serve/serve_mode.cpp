// See serve_mode.h. Wires the dispatcher and the embedded page into a
// ServeInstance and ties its life to the process signals.
#include "serve/serve_mode.h"

#include <iostream>

#include "serve/server.h"

namespace stackmere {

int run_serve_mode(Dispatcher& dispatcher, EventHub& hub, const std::filesystem::path& data_dir,
                   const ServeOptions& options) {
  serve::ServeBackend backend;
  backend.invoke = [&dispatcher](std::string_view name, std::string args, Responder respond) {
    dispatcher.invoke(name, std::move(args), std::move(respond));
  };
  backend.pages = serve::embedded_page_source();

  serve::ServeInstance instance(std::move(backend), hub, data_dir);
  Status listening = instance.listen(options.port);
  if (!listening.ok()) {
    std::cerr << "serve mode: cannot listen on 127.0.0.1:" << options.port << ": "
              << listening.error().message() << std::endl;
    return 1;
  }
  // Signals are taken over before the address is announced, so a caller that
  // stops us as soon as it has read the line cannot kill us by accident.
  instance.stop_on_signals();
  std::cout << "serving http://127.0.0.1:" << instance.port() << "/ token=" << instance.token() << std::endl;
  instance.run();
  return 0;
}

}  // namespace stackmere
