# A small GTK window that offers files as a text/uri-list drag, so the
# real-window suite can drop files onto the program the way a file manager
# does (over XDND, driven by xdotool's pointer). Prints a line at each step
# the pointer's driver must wait for, since on a loaded machine each comes
# late and pointer moves made before it are lost to the drag:
#   "ready"      the window is mapped, so a press on it reaches it;
#   "drag-begin" the drag has begun and holds the pointer;
#   "accepted"   a window other than this one has answered that it takes the
#                files (XDND status), so releasing drops them there;
#   "drag-end"   the drag is over.
#
# Usage: /usr/bin/python3 drag_source.py <x> <y> <file>...
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y = int(sys.argv[1]), int(sys.argv[2])
uris = [GLib.filename_to_uri(path, None) for path in sys.argv[3:]]


def say(line):
    print(line, flush=True)


window = Gtk.Window(title="stackmere-drag-source")
window.set_default_size(160, 120)
window.move(x, y)
handle = Gtk.EventBox()
handle.add(Gtk.Label(label="drag me"))
window.add(handle)
handle.drag_source_set(
    Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], Gdk.DragAction.COPY
)
handle.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))


# GDK gives no signal for the target's answer; its outcome stays on the drag
# context while the pointer rests over the target, so a short poll sees it.
ended = False


def watch_answer(context):
    def look():
        if ended:
            return False
        target = context.get_dest_window()
        taken = target is not None and target != window.get_window() and context.get_selected_action() != 0
        if taken:
            say("accepted")
        return not taken

    GLib.timeout_add(50, look)


def on_drag_begin(_widget, context):
    say("drag-begin")
    watch_answer(context)


def on_drag_end(*_):
    global ended
    ended = True
    say("drag-end")


handle.connect("drag-begin", on_drag_begin)
handle.connect("drag-end", on_drag_end)
window.connect("map-event", lambda *_: say("ready"))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
