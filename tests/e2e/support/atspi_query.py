"""Lists the top-level frames of a running program as the accessibility bus shows them to a screen reader.

usage: atspi_query.py APP_NAME            prints each frame's name, one a line
       atspi_query.py APP_NAME --lists    prints the name of each list in its frames (a menu is one), one a line
"""
import sys

import pyatspi

from atspi_apps import find_app


def lists(node, depth=0):
    """The lists at or under node (the tree of a game window is shallow; deeper than 12 is not looked at)."""
    if node is None or depth > 12:
        return
    if node.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
        yield node
        return
    for child in node:
        yield from lists(child, depth + 1)


app = find_app(sys.argv[1])
if app is None:
    print("no such application", file=sys.stderr)
    sys.exit(1)
for frame in app:
    if "--lists" in sys.argv[2:]:
        for found in lists(frame):
            print(found.name)
    else:
        print(frame.name)
