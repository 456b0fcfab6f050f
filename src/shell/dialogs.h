// The native open and save dialogs the page asks for through the bridge.
// Non-blocking: the dialog's answer arrives later from its response signal.
//
// Threading: main thread only; `done` runs on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "base/json.h"
#include "shell/dialog_options.h"

namespace stackmere::shell {

// Called once with the dialog's answer: for open, an array of absolute paths
// (one entry unless `multiple`); for save, the chosen path as a string;
// null when the user cancelled.
using DialogDone = std::function<void(Json)>;

// Shows the dialog modal over `parent` (may be null).
void show_open_dialog(GtkWindow* parent, const DialogOptions& options, DialogDone done);
void show_save_dialog(GtkWindow* parent, const DialogOptions& options, DialogDone done);

}  // namespace stackmere::shell
