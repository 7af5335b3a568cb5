#!/usr/bin/python3
"""Reads the program's accessibility tree over AT-SPI, as a screen reader does.

    /usr/bin/python3 atspi.py walk PID [--runs] [--trace]
    /usr/bin/python3 atspi.py state PID
    /usr/bin/python3 atspi.py keys KEY... (Down, Up, Tab, Enter, KP_Add, a letter; ctrl+KEY)
    /usr/bin/python3 atspi.py focus-window PID

walk: asks every object of the program with process id PID for its locale and every text for
its attribute run at offset 0 (what a screen reader asks for formatting and language); with
--runs for every run of the text, one after the other. Prints how many objects, texts and runs
were met, the locales seen, the first errors, and whether the tree went away on the way.
--trace names each text on standard error before asking, so the last one names what ended it.

state: what a screen reader finds on the page: the documents' names, the focused object, the
texts of the alerts and headings, the text fields, the links, the dialogs, and the ids of the
subdivisions' list entries.

keys: presses keys as a keyboard does, through the display server (XTest), so that a screen
reader hears them as a user's; WebDriver's keys reach only the page.

focus-window: gives the program's window the keyboard focus, as a window manager would (a bare
X server has none): WebKit tells a screen reader of focus changes only in an active window.

walk and state print one JSON line. The page's objects live in the web process: when it ends, they answer
errors, or nothing.
"""
import json
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

MAX_OBJECTS = 200_000
GONE = (GLib.Error, AttributeError)


def find_application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GONE:
            continue
    return None


def objects(root):
    """Every object below root, in the order of the page; stops when the tree has gone away."""
    stack = [root]
    failures = 0
    while stack:
        obj = stack.pop()
        try:
            kids = [c for c in obj if c is not None]
            failures = 0
        except GONE:
            failures += 1
            if failures >= 20:
                return
            continue
        yield obj
        stack.extend(reversed(kids))


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return None
    return text


def walk(app, runs, trace):
    report = {"objects": 0, "texts": 0, "runs": 0, "locales": {}, "errors": [], "lost": False}
    failures = 0
    for obj in objects(app):
        if report["objects"] >= MAX_OBJECTS:
            break
        try:
            report["objects"] += 1
            locale = obj.get_object_locale()
            report["locales"][locale] = report["locales"].get(locale, 0) + 1
            text = text_of(obj)
            if text is not None:
                report["texts"] += 1
                if trace:
                    print(obj.get_role_name(), repr(text.getText(0, 80)), obj.get_attributes(), file=sys.stderr, flush=True)
                offset, length = 0, text.characterCount if runs else 1
                while offset < length:
                    _, _, end = text.getAttributeRun(offset, False)
                    report["runs"] += 1
                    offset = max(end, offset + 1)
            failures = 0
        except GONE as e:
            failures += 1
            if len(report["errors"]) < 5:
                report["errors"].append(str(e))
            if failures >= 20:
                break
    # A tree that stops answering has lost its process.
    report["lost"] = failures > 0
    return report


def deep_text(root):
    """The text of an object as one line: its own, which holds its inline content, else its children's."""
    text = text_of(root)
    own = " ".join(text.getText(0, -1).replace("\ufffc", " ").split()) if text is not None else ""
    if own:
        return own
    try:
        return " ".join(part for part in (deep_text(c) for c in root if c is not None) if part)
    except GONE:
        return ""


def state(app):
    found = {"documents": [], "focused": None, "alerts": [], "headings": [], "entries": [], "links": [],
             "dialogs": 0, "subdivisions": []}
    for obj in objects(app):
        try:
            role = obj.getRole()
            if role == pyatspi.ROLE_ENTRY:
                found["entries"].append({"name": obj.name, "text": deep_text(obj)})
            elif role == pyatspi.ROLE_LINK:
                found["links"].append({"name": deep_text(obj) or obj.name, "uri": obj.queryHyperlink().getURI(0)})
            elif role == pyatspi.ROLE_DIALOG:
                found["dialogs"] += 1
            elif role == pyatspi.ROLE_LIST_ITEM and obj.get_attributes().get("id", "").isdigit():
                found["subdivisions"].append(int(obj.get_attributes()["id"]))
            if role == pyatspi.ROLE_DOCUMENT_WEB:
                found["documents"].append(obj.name)
            if obj.getState().contains(pyatspi.STATE_FOCUSED):
                found["focused"] = {"role": obj.getRoleName(), "id": obj.get_attributes().get("id", ""), "name": obj.name}
            if role in (pyatspi.ROLE_ALERT, pyatspi.ROLE_NOTIFICATION):
                found["alerts"].append(deep_text(obj))
            elif role == pyatspi.ROLE_HEADING:
                found["headings"].append(deep_text(obj))
        except GONE:
            continue
    return found


KEYSYMS = {"KP_Add": 0xFFAB, "Down": 0xFF54, "Up": 0xFF52, "Tab": 0xFF09, "Enter": 0xFF0D, "Home": 0xFF50, "End": 0xFF57}
CONTROL_L = 37  # the key code of the left Control key in the X server's keyboard map


def press(keys, pause=0.4):
    synth = Atspi.KeySynthType
    for key in keys:
        ctrl = key.startswith("ctrl+")
        name = key[5:] if ctrl else key
        if ctrl:
            Atspi.generate_keyboard_event(CONTROL_L, None, synth.PRESS)
        Atspi.generate_keyboard_event(KEYSYMS.get(name, ord(name[0])), None, synth.SYM)
        if ctrl:
            Atspi.generate_keyboard_event(CONTROL_L, None, synth.RELEASE)
        time.sleep(pause)


def focus_window(pid):
    """Raises and focuses the program's mapped top-level windows through Xlib; answers how many."""
    import ctypes
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    ulong, ptr = ctypes.c_ulong, ctypes.c_void_p
    x.XOpenDisplay.restype = ptr
    x.XDefaultRootWindow.argtypes, x.XDefaultRootWindow.restype = [ptr], ulong
    x.XInternAtom.argtypes, x.XInternAtom.restype = [ptr, ctypes.c_char_p, ctypes.c_int], ulong
    x.XQueryTree.argtypes = [ptr, ulong, ctypes.POINTER(ulong), ctypes.POINTER(ulong),
                             ctypes.POINTER(ctypes.POINTER(ulong)), ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ptr, ulong, ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ulong,
                                     ctypes.POINTER(ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ulong),
                                     ctypes.POINTER(ulong), ctypes.POINTER(ptr)]
    x.XSetInputFocus.argtypes = [ptr, ulong, ctypes.c_int, ulong]
    x.XRaiseWindow.argtypes = [ptr, ulong]
    x.XFlush.argtypes = [ptr]
    x.XFree.argtypes = [ptr]
    # A window that cannot take the focus (the toolkit's unmapped leader) answers an error: ignore it.
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ptr, ptr)(lambda display, event: 0)
    x.XSetErrorHandler(handler)
    display = x.XOpenDisplay(None)
    pid_atom = x.XInternAtom(display, b"_NET_WM_PID", 0)
    root, parent, kids, count = ulong(), ulong(), ctypes.POINTER(ulong)(), ctypes.c_uint()
    x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                 ctypes.byref(kids), ctypes.byref(count))
    focused = 0
    for i in range(count.value):
        kind, fmt, items, rest, data = ulong(), ctypes.c_int(), ulong(), ulong(), ptr()
        cardinal = 6
        if x.XGetWindowProperty(display, kids[i], pid_atom, 0, 1, 0, cardinal, ctypes.byref(kind), ctypes.byref(fmt),
                                ctypes.byref(items), ctypes.byref(rest), ctypes.byref(data)) != 0 or not data.value:
            continue
        owner = ctypes.cast(data, ctypes.POINTER(ulong))[0] if items.value else None
        x.XFree(data)
        if owner == pid:
            x.XRaiseWindow(display, kids[i])
            x.XSetInputFocus(display, kids[i], 1, 0)  # RevertToPointerRoot, now
            focused += 1
    x.XFlush(display)
    return focused


def main():
    if sys.argv[1] == "focus-window":
        print(json.dumps({"windows": focus_window(int(sys.argv[2]))}))
        return 0
    if sys.argv[1] == "keys":
        press(sys.argv[2:])
        print(json.dumps({"pressed": len(sys.argv) - 2}))
        return 0
    command, pid = sys.argv[1], int(sys.argv[2])
    app = find_application(pid)
    if app is None:
        print(json.dumps({"error": f"no accessible application with process id {pid}"}))
        return 1
    if command == "walk":
        print(json.dumps(walk(app, "--runs" in sys.argv, "--trace" in sys.argv)))
    else:
        print(json.dumps(state(app)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
