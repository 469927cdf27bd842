"""Reads the accessible tree of a running program through AT-SPI, as a screen reader does.

usage: atspi_query.py APP_NAME what
  what = frames     prints each top-level frame's name
         focused    prints role, name and child names of the focused object ("role|name|child1|child2...")
"""
import sys
import time

import pyatspi


def find_app(name, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def focused(obj):
    try:
        if obj.getState().contains(pyatspi.STATE_FOCUSED):
            return obj
    except Exception:
        return None
    for i in range(obj.childCount):
        found = focused(obj.getChildAtIndex(i))
        if found is not None:
            return found
    return None


def main():
    app = find_app(sys.argv[1])
    if app is None:
        print("no such application", file=sys.stderr)
        return 1
    if sys.argv[2] == "frames":
        for frame in app:
            print(frame.name)
    elif sys.argv[2] == "focused":
        obj = None
        for frame in app:
            obj = focused(frame) or obj
        if obj is None:
            print("nothing focused", file=sys.stderr)
            return 1
        kids = [obj.getChildAtIndex(i).name for i in range(obj.childCount)]
        print("|".join([obj.getRoleName(), obj.name] + kids))
    return 0


sys.exit(main())
