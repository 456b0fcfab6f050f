// See dialogs.h. GtkFileChooserNative uses the desktop portal where there is
// one and GTK's own dialog otherwise.
#include "shell/dialogs.h"

#include <filesystem>
#include <memory>

namespace stackmere::shell {
namespace {

// Runs a native file chooser and hands its answer to a callback later. Both public functions go
// through show(), which sets the chooser up, displays it and returns without waiting. The
// heap-allocated record made there carries the chooser, the mode and the callback to on_response,
// which takes ownership of it and so can serve one response. The chooser outlives that record
// until an idle callback drops it.
struct PendingDialog {
  GtkFileChooserNative* chooser;
  bool save;
  DialogDone done;
};

void add_filters(GtkFileChooser* chooser, const DialogOptions& options) {
  for (const DialogFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

void apply_default_path(GtkFileChooser* chooser, const DialogOptions& options, bool save) {
  if (!options.default_path || options.default_path->empty()) return;
  std::filesystem::path path(*options.default_path);
  // The error_code overloads make a path that cannot be examined count as "not a directory"
  // instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  // With "/data/new.pdf", where /data exists and new.pdf is no folder, a save dialog opens in
  // /data with "new.pdf" filled in, and an open dialog only gets the folder. The name is suggested
  // even if the parent does not exist; a path ending in a slash has no name to suggest.
  if (save && path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

Json chosen_paths(GtkFileChooser* chooser) {
  Json paths = Json::array();
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* it = files; it != nullptr; it = it->next) {
    char* path = g_file_get_path(G_FILE(it->data));
    // A file without a local path gives null and is left out, so the array can be shorter than the
    // selection.
    if (path != nullptr) {
      paths.push_back(std::string(path));
      g_free(path);
    }
  }
  // The caller owns both the list and a reference on each file, so both are released.
  g_slist_free_full(files, g_object_unref);
  return paths;
}

void on_response(GtkNativeDialog*, gint response, gpointer user_data) {
  // Takes ownership at once, so the record is freed however this handler ends.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(user_data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->chooser);
  // Stays null on cancel, and also when an accepted selection yields no local path.
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    Json paths = chosen_paths(chooser);
    if (pending->save) {
      // Save unwraps its single path into a string, while open passes on the array even for one
      // file.
      if (!paths.empty()) answer = paths[0];
    } else if (!paths.empty()) {
      answer = std::move(paths);
    }
  }
  // Not dropped here: GTK is still delivering the event that answered the
  // dialog (the Open button's release, the Return key) to its widgets, and
  // destroying them under it made GTK deliver events to unrealized widgets.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer chooser) -> gboolean {
    // Releases the reference gained when the chooser was created. The chooser is passed as the
    // callback's own data because `pending` is freed when the handler returns.
    g_object_unref(chooser);
    return G_SOURCE_REMOVE;
  }, pending->chooser, nullptr);
  pending->done(std::move(answer));
}

void show(GtkWindow* parent, const DialogOptions& options, bool save, DialogDone done) {
  // `save` is tested first, so a save dialog ignores `directory`, here and in the default title.
  GtkFileChooserAction action = save               ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* default_title = save ? "Save" : options.directory ? "Choose a folder" : "Open";
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : default_title, parent, action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
  } else {
    gtk_file_chooser_set_select_multiple(as_chooser, options.multiple ? TRUE : FALSE);
  }
  add_filters(as_chooser, options);
  apply_default_path(as_chooser, options, save);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);

  // Nothing here frees this; on_response does. The signal is connected before the dialog is shown
  // so that no answer can be missed.
  auto* pending = new PendingDialog{chooser, save, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const DialogOptions& options, DialogDone done) {
  show(parent, options, false, std::move(done));
}

void show_save_dialog(GtkWindow* parent, const DialogOptions& options, DialogDone done) {
  show(parent, options, true, std::move(done));
}

}  // namespace stackmere::shell
