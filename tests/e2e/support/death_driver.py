"""A death with the real game, under Orca: the player stands still and lets the enemy win, asking H for the health
meanwhile; the death sound plays to its end before the statistics appear (no key is answered meanwhile), Orca reads
"You have died!" from the text window, Down reads the next line, the play time up to the death is in the settings
file, and Return leads back to the main menu. One line per check ("ok: ..." or "FAIL: ..."), each with what Orca
said; exits non-zero when a check failed.

usage: death_driver.py GAME_BINARY RESULT_FILE BUILD_DIR   (inside orca-session.sh, which exports OUTDIR)
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

from game_driver import Checks, OrcaSpeech, exit_from_main_menu, focused_in, heard_since, main_menu, press, \
    start_in_game, wait_for, xdo

GAME, RESULTS, BUILD = sys.argv[1], sys.argv[2], sys.argv[3]
check = Checks(RESULTS)
orca = OrcaSpeech()


def death_sound_seconds():
    """How long death.ogg in the game's sounds.dat lasts: its last granule position over its sample rate."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "death.ogg")
        subprocess.run([os.path.join(BUILD, "packtool"), "extract", os.path.join(BUILD, "sounds.dat"), "death.ogg",
                        out], check=True, capture_output=True)
        data = open(out, "rb").read()
    header = data.find(b"\x01vorbis")
    rate = struct.unpack("<I", data[header + 12:header + 16])[0]
    last = data.rfind(b"OggS")
    granule = struct.unpack("<q", data[last + 6:last + 14])[0]
    return granule / rate


def settings_playtime():
    try:
        text = open(os.path.join(os.environ["HOME"], ".config", "CRV", "crv.ini"), encoding="utf-8-sig").read()
    except OSError:
        return None
    m = re.search(r"playtime = (-?\d+)", text)
    return int(m.group(1)) if m else None


sound_s = death_sound_seconds()
game, win, app = start_in_game(GAME, orca, check)
game_started = time.time()   # the game ran by now: C had its answer

# The enemy comes ten seconds after the start, walks to the player and strikes every 1.5 s for 1 to 5. H now and
# then: the last press that is answered is a moment when the player was still alive.
HP = re.compile(r"-?\d+ HP\.?")
last_alive = None
last_health = None
died = None
deadline = time.time() + 150
while died is None and time.time() < deadline:
    since = orca.mark()
    pressed = time.time()
    press("h")
    heard = orca.wait_line(since, HP, 0.6)
    if heard is not None:
        last_alive, last_health = pressed, heard
        time.sleep(0.4)
        continue
    # No answer: the game is not reading keys any more. From here on, only the report is waited for.
    died = orca.wait_line(since, re.compile(r".*You have died!.*"), 30.0)
check(died is not None, "the enemy wins and Orca reads %r (health last heard: %s)" % (died, last_health))
if died is None:
    game.kill()
    check.exit()
shown = time.time()
saved = settings_playtime()

# The death sound played whole before the report: the player was alive at the last answered H, so the report
# cannot come sooner than the sound's length after it.
gap = shown - last_alive
check(gap >= sound_s, "the report came %.2f s after the last answered H; the death sound lasts %.2f s"
      % (gap, sound_s))
said = heard_since(orca, 0)
check(not HP.search(said.split("You have died!")[-1]), "no H was answered after the death")
# Before the first line, the screen reader names the report's window and then its text area.
opening = said.split("You have died!")[0].split("Corvanta Stats")
check(len(opening) > 1 and "Text Area" in opening[-1],
      "Orca said \"Corvanta Stats\", then \"Text Area\", before the report: %r" % said[-160:])

# The report in its own window, the text area focused and named, the nine lines.
area = focused_in(app)
check(area is not None and area.name == "Text Area", "the focus is on the text named Text Area (%s)"
      % (area.name if area is not None else None))
if area is not None:
    text = area.queryText().getText(0, -1)
    lines = text.split("\n")
    check(len(lines) == 9 and lines[0] == "You have died!" and lines[1].startswith("You lasted For ")
          and lines[2] == "You were on level 1" and lines[3] == "Board length: 40" and lines[4] == "Jump time: 800"
          and lines[5].startswith("Speed: ") and lines[6] == "Enemy speed: 500" and lines[7] == ""
          and lines[8].startswith("Thanks For playing! "), "the report's nine lines: %r" % lines)
out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Corvanta Stats$"], capture_output=True,
                     text=True).stdout.split()
check(len(out) == 1, "the report is a window of its own named Corvanta Stats")
if out:
    geometry = subprocess.run(["xdotool", "getwindowgeometry", out[0]], capture_output=True, text=True).stdout
    size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
    check(size is not None and int(size.group(1)) >= 1000, "it fills the screen (maximized): %s"
          % (size.group(0) if size else geometry))

# Play time: saved at the death, not only at the last 5-second save.
alive_ms = int((last_alive - game_started) * 1000)
check(saved is not None and saved >= alive_ms - 1000,
      "the settings file holds the play time up to the death: %s ms (the player was alive %d ms into the game)"
      % (saved, alive_ms))

# Reading on: Down reads the next line.
time.sleep(1.0)
since = orca.mark()
xdo("key", "Down")
heard = orca.wait_line(since, re.compile(r".*You lasted For.*"), 5.0)
check(heard is not None, "Down reads the next line: Orca said %r" % heard_since(orca, since))
time.sleep(1.0)

# Return: the report goes and the main menu comes.
since = orca.mark()
xdo("key", "Return")
menu = main_menu(app, 8.0)
heard = orca.wait_line(since, re.compile(r".*start game.*"), 5.0)
check(menu is not None and heard is not None, "Return leads back to the main menu: Orca said %r"
      % heard_since(orca, since))
out = subprocess.run(["xdotool", "search", "--name", "^Corvanta Stats$"], capture_output=True, text=True).stdout
check(out.strip() == "", "the report's window is gone")
exit_from_main_menu(menu, game, check)
check.exit()
