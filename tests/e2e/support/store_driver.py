"""The store with the real game, played by ear under Orca: money earned in a fight, S opens the store (Orca reads its
health line), Return on the health line brings the amount prompt (Orca reads the question), an
amount the money does not cover is refused (Orca reads the error box), OK brings the store back, Return on the
health line and Return at once in the prompt buy as many units as the money pays for, and "Exit store" leads back
to the game, where M tells the money left. One line per check ("ok: ..." or "FAIL: ..."), each with what Orca
said; exits non-zero when a check failed.

usage: store_driver.py GAME_BINARY RESULT_FILE   (inside orca-session.sh, which exports OUTDIR)
"""
import re
import sys
import time

from game_driver import Checks, OrcaSpeech, answer, fight_until_kill, focused_in, heard_since, leave_by_exit, \
    main_menu, press, selected_row, start_in_game, wait_for, xdo

GAME, RESULTS = sys.argv[1], sys.argv[2]
check = Checks(RESULTS)
orca = OrcaSpeech()

HEALTH_LINE = "Health (Costs 5 dollars per 5 hp)"


def containing(text):
    return re.compile(".*" + re.escape(text) + ".*")


def exactly(text):
    """A line that is the text and nothing else (Orca adds a full stop to a line that has none)."""
    return re.compile(re.escape(text) + r"\.?")


def step(keys, lines, what, timeout=6.0):
    """Presses the keys (X key names, as the player types them) and waits until Orca has spoken each of the lines
    (texts contained in what it says, or patterns a whole line matches), in that order; checks it and tells
    everything Orca said meanwhile."""
    since = orca.mark()
    for key in keys:
        xdo("key", key)
        time.sleep(0.15)
    at = since
    ok = True
    for line in lines:
        heard = orca.wait_line(at, containing(line) if isinstance(line, str) else line, timeout)
        if heard is None:
            ok = False
            break
        at = orca.lines.index(heard, at) + 1
    check(ok, "%s: Orca said %r" % (what, heard_since(orca, since)))
    time.sleep(0.5)   # Orca finishes the lines before the next key
    return ok


game, win, app = start_in_game(GAME, orca, check)

# Money: a kill pays 5 to 10 dollars.
press("7")
time.sleep(0.3)
answer(orca, check, ["4"], "machine gun", "4 wields the machine gun")
if not fight_until_kill(orca, check):
    game.kill()
    check.exit()
heard = answer(orca, check, ["m"], re.compile(r"(\d+) dollars\.?"), "M tells the money the kill paid")
dollars = int(re.match(r"\d+", heard).group(0)) if heard else 0
check(5 <= dollars <= 10, "the kill paid 5 to 10 dollars (%d)" % dollars)
units = dollars // 5

# The store opens on its health line, and Orca names it. (Orca names a list only when the focus comes to it from
# something that still exists: in a game the focus rests on the game's area, not on the main menu's list, gone.)
step(["s"], ["Store Menu", HEALTH_LINE], "S opens the store, named, on its health line")
store = wait_for(lambda: (lambda o: o if o is not None and o.name == "Store Menu" else None)(focused_in(app)))
check(store is not None and selected_row(store) == HEALTH_LINE,
      "the focus is on a list named Store Menu, its health line selected")
# Return asks how many, offering as many as the money pays for: Orca reads the field's text, the offer alone.
step(["Return"], ["How much?", exactly(str(units))],
     "Return on the health line asks how much (offering %d)" % units)
# A digit typed goes after the offer: more than the money pays for, refused.
step(["9", "Return"], ["You can't buy this amount."], "%d9 is refused with the error box" % units)
step(["Return"], [HEALTH_LINE], "OK brings the store back on its health line")
# Return at once takes the offer: bought.
step(["Return"], ["How much?"], "Return on the health line asks again")
step(["Return"], [HEALTH_LINE], "Return at once buys %d unit(s) and the store comes back" % units)
step(["End"], ["Exit store"], "End goes to Exit store")
since = orca.mark()
xdo("key", "Return")
time.sleep(1.0)
check(main_menu(app, 0.2) is None, "Exit store leads back to the game: %r" % heard_since(orca, since))
answer(orca, check, ["m"], "%d dollars" % (dollars - 5 * units),
       "M: the purchase cost %d dollars" % (5 * units))

leave_by_exit(app, game, check)
check.exit()
