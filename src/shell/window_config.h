// The program's fixed configuration as the shell reads it: product name,
// version, identifier and its one window. The application fills it in
// (app/app_config.h); nothing of it is read from disk.
//
// Threading: a plain value.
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

}  // namespace stackmere
