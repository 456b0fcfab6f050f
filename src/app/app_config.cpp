// See app_config.h.
#include "app/app_config.h"

#include "app/startup.h"

namespace stackmere {

AppConfig build_app_config() {
  AppConfig config;
  config.product_name = "Stackmere";
  config.version = STACKMERE_VERSION;
  config.identifier = kAppIdentifier;
  config.window.label = "main";
  config.window.page = "index.html";
  config.window.title = "Stackmere";
  // The 1280 by 800 size lies above the 900 by 600 minimum below; keep it so when changing either.
  // Fields left unset keep AppConfig's defaults.
  config.window.width = 1280;
  config.window.height = 800;
  config.window.min_width = 900;
  config.window.min_height = 600;
  return config;
}

}  // namespace stackmere
