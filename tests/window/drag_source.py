# A small GTK window that offers files as a text/uri-list drag, so the
# real-window suite can drop files onto the program the way a file manager
# does (over XDND, driven by xdotool's pointer). Prints "ready" once shown
# and "drag-end" when the drag is over.
#
# Usage: /usr/bin/python3 drag_source.py <x> <y> <file>...
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y = int(sys.argv[1]), int(sys.argv[2])
uris = [GLib.filename_to_uri(path, None) for path in sys.argv[3:]]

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
handle.connect("drag-end", lambda *_: print("drag-end", flush=True))
window.connect("destroy", Gtk.main_quit)
window.show_all()
print("ready", flush=True)
Gtk.main()
