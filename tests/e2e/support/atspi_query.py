"""Lists the top-level frames of a running program as the accessibility bus shows them to a screen reader.

usage: atspi_query.py APP_NAME     prints each frame's name, one a line
"""
import sys
import time

import pyatspi


def find_app(name, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


app = find_app(sys.argv[1])
if app is None:
    print("no such application", file=sys.stderr)
    sys.exit(1)
for frame in app:
    print(frame.name)
