#!/usr/bin/python3
"""Drops files on an X window as a file manager does, by the XDND protocol:
the drag enters the window and moves over its middle, and once the window
says it takes it, the drop; the window then asks for the files as a
text/uri-list and says when it is finished with them.
  xdnd_drop.py WINDOW_ID PATH...
Exits 0 when the window took the drop, 1 when it refused it or said nothing."""
import os
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

TIMEOUT = 10.0

screen = display.Display()
root = screen.screen().root
atom = screen.intern_atom
target = screen.create_resource_object("window", int(sys.argv[1], 0))
uris = "".join("file://" + urllib.parse.quote(os.path.abspath(path)) + "\r\n" for path in sys.argv[2:]).encode()
uri_list = atom("text/uri-list")

# The drop goes to the top-level window that says it takes drops, and in
# the protocol's version both sides know.
aware = target
while aware.get_full_property(atom("XdndAware"), Xatom.ATOM) is None:
    parent = aware.query_tree().parent
    if parent.id == root.id:
        sys.exit(f"no window from {sys.argv[1]} up takes drops")
    aware = parent
version = min(5, aware.get_full_property(atom("XdndAware"), Xatom.ATOM).value[0])

source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
source.set_selection_owner(atom("XdndSelection"), X.CurrentTime)
screen.sync()


def send(kind, data):
    message = event.ClientMessage(window=aware, client_type=atom(kind), data=(32, data + [0] * (5 - len(data))))
    aware.send_event(message, event_mask=0)
    screen.flush()


def wait_for(kind):
    """Answers requests for the files until a message `kind` comes."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if screen.pending_events() == 0:
            select.select([screen.fileno()], [], [], 0.1)
            continue
        got = screen.next_event()
        if got.type == X.SelectionRequest:
            if got.target == uri_list:
                got.requestor.change_property(got.property, uri_list, 8, uris)
                prop = got.property
            else:
                prop = X.NONE
            notify = event.SelectionNotify(time=got.time, requestor=got.requestor, selection=got.selection,
                                           target=got.target, property=prop)
            got.requestor.send_event(notify, event_mask=0)
            screen.flush()
        elif got.type == X.ClientMessage and got.client_type == atom(kind):
            return got.data[1][1]
    sys.exit(f"the window never sent {kind}")


geometry = target.get_geometry()
middle = root.translate_coords(target, geometry.width // 2, geometry.height // 2)
send("XdndEnter", [source.id, version << 24, uri_list])
send("XdndPosition", [source.id, 0, (middle.x << 16) | middle.y, X.CurrentTime, atom("XdndActionCopy")])
if not wait_for("XdndStatus") & 1:
    send("XdndLeave", [source.id])
    sys.exit("the window refused the drag")
send("XdndDrop", [source.id, 0, X.CurrentTime])
finished = wait_for("XdndFinished")
sys.exit(0 if version < 5 or finished & 1 else "the window did not take the drop")
