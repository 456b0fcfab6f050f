// See file_drop.h.
//
// GTK sends "drag-leave" just before "drag-drop", so a leave is held back
// for one main-loop turn and dropped when a drop follows. The URI list is
// asked for once on the first motion (for "drag-enter") and again on the
// drop (for "drag-drop").
#include "shell/file_drop.h"

#include "base/json.h"
#include "dispatch/event_hub.h"
#include "shell/uri_list.h"

namespace stackmere::shell {
namespace {

// Turns a file drag from another program into hub events for the page. on_motion and on_drop only
// ask GTK for the URI list; the answer comes back through on_data, where dropping_ decides whether
// it is reported as an enter or a drop. current_ ties the handlers to one drag, and a finished
// leave or drop clears the tracking through reset. Signals handled here are stopped, so WebKit's
// own handlers do not act on the same drag.
GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

Json position_json(int x, int y) {
  Json position = Json::object();  // page contract
  position["x"] = x;
  position["y"] = y;
  return position;
}

Json paths_json(const std::vector<std::string>& paths) {
  Json list = Json::array();
  for (const std::string& path : paths) list.push_back(path);
  return list;
}

}  // namespace

FileDrop::FileDrop(GtkWidget* view, EventHub& hub) : view_(view), hub_(hub) {
  handlers_.push_back(g_signal_connect(view_, "drag-motion", G_CALLBACK(on_motion), this));
  handlers_.push_back(g_signal_connect(view_, "drag-leave", G_CALLBACK(on_leave), this));
  handlers_.push_back(g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drop), this));
  handlers_.push_back(g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_data), this));
}

FileDrop::~FileDrop() {
  for (gulong handler : handlers_) g_signal_handler_disconnect(view_, handler);
  // The queued leave holds a bare pointer to this object, so it must not outlive it.
  if (leave_source_ != 0) g_source_remove(leave_source_);
}

// A null source widget means the drag began in another program. It must also offer a URI list: an
// outside drag of plain text alone gives false and stays with WebKit.
bool FileDrop::is_outside_file_drag(GdkDragContext* context) const {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;  // a drag inside the program
  for (GList* it = gdk_drag_context_list_targets(context); it != nullptr; it = it->next) {
    if (GDK_POINTER_TO_ATOM(it->data) == uri_list_atom()) return true;
  }
  return false;
}

// leave_source_ is left alone: a source still queued keeps its id, so on_motion or the destructor
// can remove it.
void FileDrop::reset() {
  current_ = nullptr;
  entered_ = false;
  requested_ = false;
  dropping_ = false;
}

gboolean FileDrop::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer p) {
  auto* self = static_cast<FileDrop*>(p);
  if (!self->is_outside_file_drag(context)) return FALSE;  // WebKit handles it
  if (self->leave_source_ != 0) {  // left and came back within one turn
    g_source_remove(self->leave_source_);
    self->leave_source_ = 0;
  }
  if (self->current_ != context) {
    self->reset();
    self->current_ = context;
  }
  self->x_ = x;
  self->y_ = y;
  // Motion repeats for as long as the pointer moves; the flag holds until reset, so later motions
  // do not ask again.
  if (!self->requested_) {
    self->requested_ = true;
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
  }
  // The list arrives after the first motion, so until on_data has sent "drag-enter" the page gets
  // no "drag-over".
  if (self->entered_) {
    Json payload = Json::object();
    payload["position"] = position_json(x, y);
    self->hub_.emit("drag-over", payload);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  g_signal_stop_emission_by_name(widget, "drag-motion");
  return TRUE;
}

void FileDrop::on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer p) {
  auto* self = static_cast<FileDrop*>(p);
  if (context != self->current_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // At most one source is queued, since a second would overwrite the id needed to remove the
  // first.
  if (self->leave_source_ == 0) self->leave_source_ = g_idle_add(emit_pending_leave, self);
}

gboolean FileDrop::emit_pending_leave(gpointer p) {
  auto* self = static_cast<FileDrop*>(p);
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; nothing may remove
  // it a second time.
  self->leave_source_ = 0;
  // The drop's on_data still needs current_ and the position, so this leave must not reset them.
  if (self->dropping_) return G_SOURCE_REMOVE;
  if (self->entered_) self->hub_.emit("drag-leave", Json::object());
  self->reset();
  return G_SOURCE_REMOVE;
}

gboolean FileDrop::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer p) {
  auto* self = static_cast<FileDrop*>(p);
  if (!self->is_outside_file_drag(context)) return FALSE;
  self->current_ = context;
  self->dropping_ = true;
  // Kept for on_data, which ignores the coordinates it is given.
  self->x_ = x;
  self->y_ = y;
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  g_signal_stop_emission_by_name(widget, "drag-drop");
  return TRUE;
}

void FileDrop::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                       guint time, gpointer p) {
  auto* self = static_cast<FileDrop*>(p);
  // After reset current_ is null, so an answer that comes once its drag has ended is ignored.
  if (context != self->current_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  if (data != nullptr && gtk_selection_data_get_length(data) > 0) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    paths = paths_from_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(gtk_selection_data_get_length(data))));
  }
  if (self->dropping_) {
    Json payload = Json::object();  // page contract
    payload["paths"] = paths_json(paths);
    payload["position"] = position_json(self->x_, self->y_);
    self->hub_.emit("drag-drop", payload);
    // An empty list still sends "drag-drop", with paths [], but tells the source that the drop
    // failed. FALSE means the source is not asked to delete its files.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    self->reset();
    return;
  }
  if (!self->entered_) {
    self->entered_ = true;
    Json payload = Json::object();
    payload["paths"] = paths_json(paths);
    self->hub_.emit("drag-enter", payload);
  }
}

}  // namespace stackmere::shell
