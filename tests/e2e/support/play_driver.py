"""Plays the real game the way a player does, inside a desktop session: keys through the X server (xdotool), and
what the screen reader would find read through AT-SPI. Prints one line per check ("ok: ..." or "FAIL: ...") and
exits non-zero when a check failed.

usage: play_driver.py GAME_BINARY RESULT_FILE
"""
import subprocess
import sys
import time

from game_driver import Checks, exit_from_main_menu, focused_in, main_menu, press, rows, selected_row, start_program, wait_for, xdo

GAME, RESULTS = sys.argv[1], sys.argv[2]
check = Checks(RESULTS)

started = start_program(GAME, check)
if started is None:
    sys.exit(1)
game, win, app = started

menu = main_menu(app)
check(menu is not None, "the focus is on a list named Main Menu (focused: %s)"
      % (focused_in(app).name if focused_in(app) else None))
if menu is not None:
    expected = ["start game", "learn sounds", "You've been playing for a total of !",
                "CRV has been run a total of 0 times on this platform!", "Exit"]
    check(rows(menu) == expected, "its rows are the five lines: %s" % rows(menu))
    check(selected_row(menu) == "start game", "the first line is selected")
    xdo("key", "Down")
    check(wait_for(lambda: selected_row(menu) == "learn sounds"), "Down moves the selection to learn sounds")
    time.sleep(1.0)   # let the screen reader finish the line before the next key
    xdo("key", "Down")
    check(wait_for(lambda: selected_row(menu) == "You've been playing for a total of !"), "Down moves on")
    time.sleep(1.0)
    xdo("key", "Up")
    check(wait_for(lambda: selected_row(menu) == "learn sounds"), "Up moves it back")
    time.sleep(1.0)

    # Learn the sounds: Return opens the list of sounds, each line read as the selection comes to it; Return on
    # "back" leads back to the main menu.
    xdo("key", "Return")
    sounds = wait_for(lambda: (lambda o: o if o is not None and o.name == "Learn Sounds" else None)(focused_in(app)),
                      10.0)
    check(sounds is not None, "Return on learn sounds opens a list named Learn Sounds (focused: %s)"
          % (focused_in(app).name if focused_in(app) else None))
    if sounds is not None:
        lines = rows(sounds)
        check(len(lines) > 30 and lines[:3] == ["enemy growl", "enemy footsteps", "enemy hit"]
              and lines[-1] == "back", "its lines name the sounds, then back: %s" % lines)
        check(selected_row(sounds) == "enemy growl", "the first line is selected")
        time.sleep(1.5)   # Orca names the list and reads its first line
        for line in ["enemy footsteps", "enemy hit"]:
            xdo("key", "Down")
            check(wait_for(lambda: selected_row(sounds) == line), "Down moves to %s" % line)
            time.sleep(1.0)
        xdo("key", "End")
        check(wait_for(lambda: selected_row(sounds) == "back"), "End selects back")
        time.sleep(1.0)
        xdo("key", "Return")
    menu = main_menu(app, 10.0)
    check(menu is not None, "Return on back leads back to the main menu")
if menu is not None:
    check(wait_for(lambda: selected_row(menu) == "start game"), "the main menu is back on its first line")
    time.sleep(1.0)
    xdo("key", "Up")
    time.sleep(0.3)
    check(selected_row(menu) == "start game", "Up on the first line changes nothing")
    time.sleep(0.7)

# Start a game and ask for the reports.
xdo("key", "Return")
time.sleep(4.0)   # the game loads its sounds; keys pressed and let go meanwhile are not seen
for key in ["c", "m", "F4", "p", "p", "F7"]:
    press(key)
    time.sleep(0.6)
# F12: the keys in a window of their own; Escape closes it and the game goes on.
press("F12")
check(wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Corvanta keys$"],
                                      capture_output=True, text=True).stdout.strip() != ""),
      "F12 opens a window named Corvanta keys")
time.sleep(1.5)   # Orca reads its first line
xdo("key", "Escape")
check(wait_for(lambda: subprocess.run(["xdotool", "search", "--name", "^Corvanta keys$"],
                                      capture_output=True, text=True).stdout.strip() == ""),
      "Escape closes the key help")
time.sleep(1.0)
xdo("keydown", "Right")
time.sleep(1.0)
xdo("keyup", "Right")
time.sleep(0.4)
press("c")
time.sleep(0.8)
press("Escape")
time.sleep(1.5)
menu = main_menu(app)
check(menu is not None, "Escape leads back to the main menu")
if menu is not None:
    playline = rows(menu)[2] if len(rows(menu)) > 2 else ""
    check(playline.startswith("You've been playing for a total of ") and playline != "You've been playing for a total of !",
          "the play time line now counts the game: %s" % playline)
exit_from_main_menu(menu, game, check)
check.exit()
