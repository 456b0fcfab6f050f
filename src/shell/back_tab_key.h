// Workaround: Shift+Tab reaches the page as the key "Tab" with Shift held,
// as every other engine reports it. X sends Shift+Tab as the keysym
// ISO_Left_Tab, which WebKitGTK (2.50) does not name: the page's keydown
// says "Unidentified", so the page's own Tab handling (the focus traps of
// dialogs and menus, outdenting on the map and in the outline) never sees
// Shift+Tab, while WebKit's own focus navigation, which reads the key code,
// still moves back. Can go once WebKitGTK names ISO_Left_Tab "Tab".
//
// Ownership: connects two handlers to the view without data of their own;
// they go with the view.
//
// Threading: main thread only.
#pragma once

#include <gtk/gtk.h>

namespace stackmere::shell::back_tab_key {

// The keysym WebKit is given for `keyval`: ISO_Left_Tab becomes Tab (the
// Shift state stays on the event); every other keysym is given as it is.
guint keyval_for_page(guint keyval);

// Rewrites the view's key presses and releases through keyval_for_page
// before WebKit takes them.
void install(GtkWidget* view);

}  // namespace stackmere::shell::back_tab_key
