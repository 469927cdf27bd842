"""A fight with the real game, played by ear under Orca: each key's answer is waited for in what Orca speaks. Wields
the fists and the pusher and hears their information, launches the copter and hears its report, then fights the
enemy with the machine gun and the copter until K reports the kill. One line per check ("ok: ..." or "FAIL: ...");
exits non-zero when a check failed.

usage: fight_driver.py GAME_BINARY RESULT_FILE   (inside orca-session.sh, which exports OUTDIR)
"""
import re
import sys
import time

from game_driver import Checks, OrcaSpeech, answer, fight_until_kill, leave_by_exit, press, start_in_game

GAME, RESULTS = sys.argv[1], sys.argv[2]
check = Checks(RESULTS)
orca = OrcaSpeech()

game, win, app = start_in_game(GAME, orca, check)

answer(orca, check, ["1"], "fists", "1 wields the fists")
answer(orca, check, ["q"], "fists damage: 5 HP. Range: 3 squares", "Q tells the fists' damage and range")
answer(orca, check, ["5"], "pusher", "5 wields the pusher")
answer(orca, check, ["t"], "pusher damage: 2 HP. Range: 8 squares. Push amount: 8 squares",
       "T tells the pusher's push too")
press("7")
time.sleep(0.5)
# In patrol the copter moves every 400 ms, chasing an enemy already on the board every 300 ms.
answer(orca, check, ["y"], re.compile(r"Copter damage: 5\. Copter speed: (400|300)\. copter range: 2\."),
       "7 launches the copter, Y reports it")
answer(orca, check, ["4"], "machine gun", "4 wields the machine gun")

# The fight: bursts of the machine gun while the copter chases and shoots, K after each, until the kill.
if fight_until_kill(orca, check):
    answer(orca, check, ["shift+h"], "The enemy is currently dead. Level 2",
           "Shift+H: the enemy is dead and one level up")

leave_by_exit(app, game, check)
check.exit()
