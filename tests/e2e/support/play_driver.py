"""Plays the real game the way a player does, inside a desktop session: keys through the X server (xdotool), and
what the screen reader would find read through AT-SPI. Prints one line per check ("ok: ..." or "FAIL: ...") and
exits non-zero when a check failed.

usage: play_driver.py GAME_BINARY RESULT_FILE
"""
import os
import subprocess
import sys
import time

import pyatspi

from atspi_apps import find_app

GAME, RESULTS = sys.argv[1], sys.argv[2]
TITLE = "Corvanta 1.1.1.488, 125"
failures = []


def check(ok, what):
    line = ("ok: " if ok else "FAIL: ") + what
    print(line, flush=True)
    with open(RESULTS, "a") as f:
        f.write(line + "\n")
    if not ok:
        failures.append(what)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False)


def press(key):
    """A key pressed as a person does: down for a tenth of a second (the game reads the keyboard once a frame)."""
    xdo("keydown", key)
    time.sleep(0.1)
    xdo("keyup", key)


def focused(obj):
    try:
        obj.clear_cache()
        if obj.getState().contains(pyatspi.STATE_FOCUSED):
            return obj
        for i in range(obj.childCount):
            found = focused(obj.getChildAtIndex(i))
            if found is not None:
                return found
    except Exception:
        pass
    return None


def focused_in(app):
    app.clear_cache()   # states are cached on our side; we listen to no events that would refresh them
    for frame in app:
        obj = focused(frame)
        if obj is not None:
            return obj
    return None


def wait_for(predicate, timeout=5.0):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def rows(obj):
    # A list's lines, without the (hidden) column header that a table also lists among its children.
    obj.clear_cache()
    kids = [obj.getChildAtIndex(i) for i in range(obj.childCount)]
    return [k.name for k in kids if k.getRole() != pyatspi.ROLE_TABLE_COLUMN_HEADER]


def selected_row(obj):
    try:
        obj.clear_cache()
        sel = obj.querySelection()
        if sel.nSelectedChildren > 0:
            return sel.getSelectedChild(0).name
    except Exception:
        pass
    return None


game = subprocess.Popen([GAME], stdout=open("game.log", "w"), stderr=subprocess.STDOUT)
win = None
for _ in range(150):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Corvanta 1\\.1\\.1\\.488, 125$"],
                         capture_output=True, text=True).stdout.split()
    if out:
        win = out[0]
        break
    time.sleep(0.1)
check(win is not None, "the window appears with its exact title")
app = find_app(os.path.basename(GAME), timeout=15)
check(app is not None, "the program is on the accessibility bus")
if win is None or app is None:
    game.kill()
    sys.exit(1)
xdo("windowactivate", "--sync", win)
time.sleep(1.5)

menu = wait_for(lambda: (lambda o: o if o is not None and o.name == "Main Menu" else None)(focused_in(app)))
check(menu is not None, "the focus is on a list named Main Menu (focused: %s)"
      % (focused_in(app).name if focused_in(app) else None))
if menu is not None:
    expected = ["start game", "You've been playing for a total of !",
                "CRV has been run a total of 0 times on this platform!", "Exit"]
    check(rows(menu) == expected, "its rows are the four lines: %s" % rows(menu))
    check(selected_row(menu) == "start game", "the first line is selected")
    xdo("key", "Down")
    check(wait_for(lambda: selected_row(menu) == "You've been playing for a total of !"), "Down moves the selection")
    time.sleep(1.0)   # let the screen reader finish the line before the next key
    xdo("key", "Up")
    check(wait_for(lambda: selected_row(menu) == "start game"), "Up moves it back")
    xdo("key", "Up")
    time.sleep(0.3)
    check(selected_row(menu) == "start game", "Up on the first line changes nothing")

# Start a game and ask for the reports.
xdo("key", "Return")
time.sleep(4.0)   # the game loads its sounds; keys pressed and let go meanwhile are not seen
for key in ["c", "m", "F4"]:
    press(key)
    time.sleep(0.6)
xdo("keydown", "Right")
time.sleep(1.0)
xdo("keyup", "Right")
time.sleep(0.4)
press("c")
time.sleep(0.8)
press("Escape")
time.sleep(1.5)
menu = wait_for(lambda: (lambda o: o if o is not None and o.name == "Main Menu" else None)(focused_in(app)))
check(menu is not None, "Escape leads back to the main menu")
if menu is not None:
    playline = rows(menu)[1] if len(rows(menu)) > 1 else ""
    check(playline.startswith("You've been playing for a total of ") and playline != "You've been playing for a total of !",
          "the play time line now counts the game: %s" % playline)
    xdo("key", "End")
    check(wait_for(lambda: selected_row(menu) == "Exit"), "End selects Exit")
    xdo("key", "Return")
try:
    code = game.wait(timeout=10)
except subprocess.TimeoutExpired:
    game.kill()
    code = None
check(code == 0, "Return on Exit ends the program with exit code 0 (got %s)" % code)
sys.exit(1 if failures else 0)
