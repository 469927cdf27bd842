"""The game against the project server, under Orca, started twice: the update question read as it comes up during
start-up, answered No the first time (then the main menu's run count), Yes the second (then "Downloading update" and
the "Download error" box, as the server has no archive yet, and the count one higher). One line per check ("ok: ..."
or "FAIL: ..."); exits non-zero when a check failed.

usage: web_driver.py GAME_BINARY RESULT_FILE   (inside orca-session.sh, which exports OUTDIR)
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

from atspi_apps import find_app
from game_driver import Checks, OrcaSpeech, exit_code, focused_in, main_menu, press, rows, wait_for, xdo

GAME, RESULTS = sys.argv[1], sys.argv[2]
QUESTION = "There is a new version of CRV available, 1.2.0. Would you like to download it now?"
DOWNLOAD_ERROR = "There was an error downloading CRVLinux.zip."
check = Checks(RESULTS)
orca = OrcaSpeech()


def window_named(title, timeout):
    def find():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None
    return wait_for(find, timeout)


def count_line(runs):
    return "CRV has been run a total of %d times on this platform!" % runs


def run_game(answer_yes, runs):
    game = subprocess.Popen([GAME], stdout=open("game.log", "a"), stderr=subprocess.STDOUT)
    # The question comes during start-up, once the game's window is up and the run has been reported.
    since = orca.mark()
    box = window_named("Alert", 20)
    check(box is not None, "the Alert box comes up")
    app = find_app(os.path.basename(GAME), timeout=15)
    check(app is not None, "the program is on the accessibility bus")
    if box is None or app is None:
        game.kill()
        check.exit()
    xdo("windowactivate", "--sync", box)
    heard = orca.wait_line(since, QUESTION, 10)
    check(heard is not None, "Orca reads the question: %s" % (heard if heard else orca.lines[since:]))
    focus = wait_for(lambda: focused_in(app), 5)
    check(focus is not None and focus.getRole() == pyatspi.ROLE_PUSH_BUTTON and focus.name in ("Yes", "_Yes"),
          "Yes has the focus (%s)" % (focus.name if focus else None))
    time.sleep(0.5)
    if answer_yes:
        # Yes (Return): the download is begun and said; the server has no archive, so the error box follows.
        since = orca.mark()
        press("Return")
        heard = orca.wait_line(since, "Downloading update", 5)
        check(heard is not None, "Orca says the download begins: %s" % (heard if heard else orca.lines[since:]))
        # The server takes 2 s to answer: a line read only when the download is over would come with the box.
        check(window_named("Download error", 0) is None, "... while the download is still going on")
        error = window_named("Download error", 10)
        check(error is not None, "the Download error box comes up")
        heard = orca.wait_line(since, DOWNLOAD_ERROR, 10)
        check(heard is not None, "Orca reads the download error: %s" % (heard if heard else orca.lines[since:]))
        time.sleep(0.5)
        press("Return")
        check(wait_for(lambda: window_named("Download error", 0.1) is None, 5), "Return closes the error box")
    else:
        # No (Escape): the box closes, and start-up goes on to the main menu.
        press("Escape")
        check(wait_for(lambda: window_named("Alert", 0.1) is None, 5), "Escape closes the box")
    menu = main_menu(app, 10)
    check(menu is not None, "the main menu has the focus after the answer")
    if menu is not None:
        lines = rows(menu)
        check(len(lines) == 5 and lines[3] == count_line(runs), "the menu's fourth line is the server's count: %s"
              % lines)
        time.sleep(1.0)
        since = orca.mark()
        for _ in range(3):
            press("Down")
            time.sleep(0.5)
        heard = orca.wait_line(since, count_line(runs), 5)
        check(heard is not None, "Orca reads the count line: %s" % (heard if heard else orca.lines[since:]))
        xdo("key", "End")
        time.sleep(0.5)
        xdo("key", "Return")
    code = exit_code(game)
    check(code == 0, "Exit ends the program with exit code 0 (got %s)" % code)


run_game(False, 42)
run_game(True, 43)
check.exit()
