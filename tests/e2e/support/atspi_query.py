"""Lists the top-level frames of a running program as the accessibility bus shows them to a screen reader.

usage: atspi_query.py APP_NAME     prints each frame's name, one a line
"""
import sys

from atspi_apps import find_app


app = find_app(sys.argv[1])
if app is None:
    print("no such application", file=sys.stderr)
    sys.exit(1)
for frame in app:
    print(frame.name)
