// The program's fixed configuration: product name, version, identifier and
// its one window. Built into the program; nothing of it is read from disk.
//
// Threading: build_app_config() may run on any thread (start-up runs it on a
// short-lived thread with a large stack); the result is a plain value.
#pragma once

#include <string>

namespace stackmere {

struct WindowConfig {
  std::string label;   // "main"
  std::string page;    // the page's entry document
  std::string title;
  int width = 0;       // logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool fullscreen = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // also the data directory's name and the single-instance key
  WindowConfig window;
};

// The configuration of this build. Cannot fail.
AppConfig build_app_config();

}  // namespace stackmere
