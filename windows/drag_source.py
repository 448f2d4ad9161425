#!/usr/bin/python3
"""A small X11 window from which a file can be dragged, as from a file manager: the screenshot
script drags from it onto a Windows program under Wine.

    drag_source.py FILE
"""
import pathlib
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

uri = pathlib.Path(sys.argv[1]).resolve().as_uri()
window = Gtk.Window(title="drag source")
window.set_default_size(160, 80)
window.move(840, 660)  # out of the way of the windows under test
button = Gtk.Button(label=pathlib.Path(sys.argv[1]).name)
button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
button.drag_source_add_uri_targets()
button.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris([uri]))
window.add(button)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
