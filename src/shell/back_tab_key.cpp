// See back_tab_key.h.
#include "shell/back_tab_key.h"

namespace stackmere::shell::back_tab_key {
namespace {

// Runs before WebKit's own handler (key events are run-last signals) and
// lets the event go on to it.
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  event->keyval = keyval_for_page(event->keyval);
  return FALSE;
}

}  // namespace

guint keyval_for_page(guint keyval) { return keyval == GDK_KEY_ISO_Left_Tab ? GDK_KEY_Tab : keyval; }

void install(GtkWidget* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(view, "key-release-event", G_CALLBACK(on_key), nullptr);
}

}  // namespace stackmere::shell::back_tab_key
