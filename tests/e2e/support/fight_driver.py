"""A fight with the real game, played by ear under Orca: each key's answer is waited for in what Orca speaks. Wields
the fists and the pusher and hears their information, launches the copter and hears its report, then fights the
enemy with the machine gun and the copter until K reports the kill. One line per check ("ok: ..." or "FAIL: ...");
exits non-zero when a check failed.

usage: fight_driver.py GAME_BINARY RESULT_FILE   (inside orca-session.sh, which exports OUTDIR)
"""
import re
import sys
import time

from game_driver import Checks, OrcaSpeech, exit_from_main_menu, hold, main_menu, press, start_program, wait_for, xdo

GAME, RESULTS = sys.argv[1], sys.argv[2]
check = Checks(RESULTS)
orca = OrcaSpeech()

started = start_program(GAME, check)
if started is None:
    check.exit()
game, win, app = started
menu = main_menu(app)
check(menu is not None, "the main menu has the focus")
if menu is None:
    game.kill()
    check.exit()
# "start game": Return until the menu is gone (a Return that comes while the menu is still being set up is lost).
time.sleep(1.0)
returns = 0
while returns < 3:
    xdo("key", "Return")
    returns += 1
    if wait_for(lambda: main_menu(app, 0.2) is None, 4.0):
        break
check(main_menu(app, 0.2) is None, "Return on \"start game\" leaves the main menu (Return pressed %d times)" % returns)


def answer(keys, line, what, timeout=5.0):
    """Presses the keys in turn and checks that Orca speaks the line after them."""
    since = orca.mark()
    for key in keys:
        press(key)
        time.sleep(0.3)
    heard = orca.wait_line(since, line, timeout)
    check(heard is not None, "%s: Orca said %r" % (what, heard if heard else orca.lines[since:]))
    return heard


# The game loads its sounds first, and keys pressed and let go meanwhile are not seen: C until it says where the
# player stands.
ready = None
deadline = time.time() + 30
while ready is None and time.time() < deadline:
    since = orca.mark()
    press("c")
    ready = orca.wait_line(since, re.compile(r"\d+ of 40\.?"), 1.0)
check(ready is not None, "the game runs: C says where the player is (%s)" % ready)

answer(["1"], "fists", "1 wields the fists")
answer(["q"], "fists damage: 5 HP. Range: 3 squares", "Q tells the fists' damage and range")
answer(["5"], "pusher", "5 wields the pusher")
answer(["t"], "pusher damage: 2 HP. Range: 8 squares. Push amount: 8 squares", "T tells the pusher's push too")
press("7")
time.sleep(0.5)
# In patrol the copter moves every 400 ms, chasing an enemy already on the board every 300 ms.
answer(["y"], re.compile(r"Copter damage: 5\. Copter speed: (400|300)\. copter range: 2\."),
       "7 launches the copter, Y reports it")
answer(["4"], "machine gun", "4 wields the machine gun")

# The fight: bursts of the machine gun while the copter chases and shoots, K after each, until the kill. The enemy
# comes ten seconds after the program started, anywhere on the board, and walks towards the player.
killed = None
deadline = time.time() + 75
while killed is None and time.time() < deadline:
    hold("space", 1.0)
    since = orca.mark()
    press("k")
    killed = orca.wait_line(since, "1 kills", 1.5)
check(killed is not None, "the enemy is killed and K reports \"1 kills\"")
if killed is not None:
    answer(["shift+h"], "The enemy is currently dead. Level 2", "Shift+H: the enemy is dead and one level up")

press("Escape")
time.sleep(1.5)
menu = main_menu(app)
check(menu is not None, "Escape leads back to the main menu")
exit_from_main_menu(menu, game, check)
check.exit()
