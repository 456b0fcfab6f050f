// The program's fixed configuration (its shape is shell/window_config.h):
// product name, version, identifier and its one window. Built into the
// program; nothing of it is read from disk.
//
// Threading: build_app_config() may run on any thread (start-up runs it on a
// short-lived thread with a large stack); the result is a plain value.
#pragma once

#include "shell/window_config.h"

namespace stackmere {

// The configuration of this build. Cannot fail.
AppConfig build_app_config();

}  // namespace stackmere
