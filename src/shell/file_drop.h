// File drops from other programs onto the window. The page's own DOM drop
// event carries no paths, so the shell takes GTK drag-and-drop on the web
// view for drags that come from outside the program and offer a URI list,
// and emits through the EventHub (page contract, do not rename):
//   "drag-enter" {paths}, "drag-over" {position:{x,y}}, "drag-leave" {},
//   "drag-drop" {paths, position:{x,y}}
// Positions are in the web view's logical pixels (CSS pixels at zoom 1).
// Such drops never reach WebKit, so it never navigates to a dropped file.
// Drags inside the page (cards, text) are left to WebKit.
//
// Ownership: connects to the view's drag signals and disconnects them when
// destroyed. Not copyable or movable.
//
// Threading: main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace stackmere {
class EventHub;
}

namespace stackmere::shell {

class FileDrop {
 public:
  FileDrop(GtkWidget* view, EventHub& hub);
  ~FileDrop();
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info, guint time,
                      gpointer self);
  static gboolean emit_pending_leave(gpointer self);

  bool is_outside_file_drag(GdkDragContext* context) const;
  void reset();

  GtkWidget* view_;
  EventHub& hub_;
  std::vector<gulong> handlers_;
  GdkDragContext* current_ = nullptr;  // the outside drag being tracked (not owned)
  bool entered_ = false;               // "drag-enter" sent for it
  bool requested_ = false;             // its URI list has been asked for
  bool dropping_ = false;
  int x_ = 0, y_ = 0;
  guint leave_source_ = 0;
};

}  // namespace stackmere::shell
