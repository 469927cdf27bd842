"""What the drivers of the real game share: keys through the X server (xdotool), the program started and found on the
accessibility bus, the focused object as a screen reader finds it, one line per check in a result file, and what
Orca has spoken so far, read from its debug log while the session runs."""
import os
import re
import subprocess
import sys
import time

import pyatspi

from atspi_apps import find_app

TITLE = "Corvanta 1.1.1.488, 125"


class Checks:
    """Prints one line per check ("ok: ..." or "FAIL: ...") and keeps it in the result file."""

    def __init__(self, results):
        self.results = results
        self.failures = []

    def __call__(self, ok, what):
        line = ("ok: " if ok else "FAIL: ") + what
        print(line, flush=True)
        with open(self.results, "a") as f:
            f.write(line + "\n")
        if not ok:
            self.failures.append(what)
        return ok

    def exit(self):
        sys.exit(1 if self.failures else 0)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False)


def press(key):
    """A key pressed as a person does: down for a tenth of a second (the game reads the keyboard once a frame)."""
    xdo("keydown", key)
    time.sleep(0.1)
    xdo("keyup", key)


def hold(key, seconds):
    xdo("keydown", key)
    time.sleep(seconds)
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


def main_menu(app, timeout=5.0):
    """The focused list named Main Menu, or None."""
    return wait_for(lambda: (lambda o: o if o is not None and o.name == "Main Menu" else None)(focused_in(app)),
                    timeout)


def start_program(game, check):
    """Starts the game (its output in game.log), waits for its window and activates it; (process, window, app), or
    None after the failed checks."""
    proc = subprocess.Popen([game], stdout=open("game.log", "w"), stderr=subprocess.STDOUT)
    win = None
    for _ in range(150):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Corvanta 1\\.1\\.1\\.488, 125$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            win = out[0]
            break
        time.sleep(0.1)
    check(win is not None, "the window appears with its exact title")
    app = find_app(os.path.basename(game), timeout=15)
    check(app is not None, "the program is on the accessibility bus")
    if win is None or app is None:
        proc.kill()
        return None
    xdo("windowactivate", "--sync", win)
    time.sleep(1.5)
    return proc, win, app


def exit_from_main_menu(menu, game, check):
    """End selects Exit in the main menu and Return chooses it; the program must end with exit code 0."""
    if menu is not None:
        xdo("key", "End")
        check(wait_for(lambda: selected_row(menu) == "Exit"), "End selects Exit")
        xdo("key", "Return")
    code = exit_code(game)
    check(code == 0, "Return on Exit ends the program with exit code 0 (got %s)" % code)


def exit_code(game, timeout=10):
    """The program's exit code once it has ended, or None (and the program killed) when it is still running after
    timeout seconds."""
    try:
        return game.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        game.kill()
        return None


class OrcaSpeech:
    """What Orca has spoken, read from its debug log (line-buffered, in $OUTDIR of orca-session.sh) as it grows.
    Orca adds a full stop to a line that ends without one."""

    PATTERN = re.compile(r"SPEECH OUTPUT: '(.*)'\{")

    def __init__(self, log=None):
        self.log = log or os.path.join(os.environ["OUTDIR"], "orca-debug.log")
        self.offset = 0
        self.lines = []

    def poll(self):
        try:
            with open(self.log, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except OSError:
            return
        end = data.rfind(b"\n") + 1   # a line still being written waits for the next poll
        self.offset += end
        for raw in data[:end].decode("utf-8", "replace").splitlines():
            m = self.PATTERN.search(raw)
            if m:
                self.lines.append(m.group(1))

    def mark(self):
        """Where the lines spoken from now on begin."""
        self.poll()
        return len(self.lines)

    def wait_line(self, since, matches, timeout=5.0):
        """The first line spoken after `since` that `matches` (a text, compared with and without Orca's full stop,
        or a compiled pattern), or None once `timeout` seconds have passed."""
        def found():
            self.poll()
            for line in self.lines[since:]:
                if isinstance(matches, str):
                    if line in (matches, matches + "."):
                        return line
                elif matches.fullmatch(line):
                    return line
            return None
        return wait_for(found, timeout)


def heard_since(orca, since):
    """The lines Orca spoke after `since`, joined for a check's message."""
    orca.poll()
    return " | ".join(orca.lines[since:])


def answer(orca, check, keys, line, what, timeout=5.0):
    """Presses the keys in turn and checks that Orca speaks the line after them (a text or a compiled pattern);
    the line heard, or None."""
    since = orca.mark()
    for key in keys:
        press(key)
        time.sleep(0.3)
    heard = orca.wait_line(since, line, timeout)
    check(heard is not None, "%s: Orca said %r" % (what, heard if heard else orca.lines[since:]))
    return heard


def enter_game(app, orca, check):
    """From the main menu into a game: Return until the menu is gone (a Return that comes while the menu is still
    being set up is lost), then C until the game answers with where the player stands (the game loads its sounds
    first, and keys pressed and let go meanwhile are not seen). True once the game runs."""
    time.sleep(1.0)
    returns = 0
    while returns < 3:
        xdo("key", "Return")
        returns += 1
        if wait_for(lambda: main_menu(app, 0.2) is None, 4.0):
            break
    check(main_menu(app, 0.2) is None, "Return on \"start game\" leaves the main menu (Return pressed %d times)"
          % returns)
    ready = None
    deadline = time.time() + 30
    while ready is None and time.time() < deadline:
        since = orca.mark()
        press("c")
        ready = orca.wait_line(since, re.compile(r"\d+ of \d+\.?"), 1.0)
    check(ready is not None, "the game runs: C says where the player is (%s)" % ready)
    return ready is not None


def start_in_game(game_path, orca, check):
    """Starts the game, checks that the main menu has the focus and enters a game; (process, window, app) once the
    game runs. Ends the driver after the failed checks when the program or its menu never came."""
    started = start_program(game_path, check)
    if started is None:
        check.exit()
    game, win, app = started
    menu = main_menu(app)
    check(menu is not None, "the main menu has the focus")
    if menu is None:
        game.kill()
        check.exit()
    enter_game(app, orca, check)
    return game, win, app


def fight_until_kill(orca, check, kills=1, seconds=75):
    """Bursts of the wielded weapon, K after each, until K reports the kills; True when it did. The enemy comes ten
    seconds after the program started, anywhere on the board, and walks towards the player."""
    killed = None
    deadline = time.time() + seconds
    while killed is None and time.time() < deadline:
        hold("space", 1.0)
        since = orca.mark()
        press("k")
        killed = orca.wait_line(since, "%d kills" % kills, 1.5)
    check(killed is not None, "the enemy is killed and K reports \"%d kills\"" % kills)
    return killed is not None


def leave_by_exit(app, game, check):
    """Escape to the main menu, End and Return on Exit; checks that the program ends with exit code 0."""
    press("Escape")
    time.sleep(1.5)
    menu = main_menu(app)
    check(menu is not None, "Escape leads back to the main menu")
    exit_from_main_menu(menu, game, check)
