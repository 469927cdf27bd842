"""Key-to-speech latency, as a player gets it: the time from a key going down to the screen reader speaking the
program's answer. Runs inside an Orca session (tests/e2e/support/orca-session.sh), which leaves Orca's debug log
with a wall-clock time on every "SPEECH OUTPUT" line.

usage:
  latency_driver.py measure ORCA_LOG PRESSES_FILE PRESSES_PER_KEY [--menu] -- COMMAND [ARG...]
      Starts COMMAND, brings its window forward, (--menu: chooses the first line of its opening menu with Return),
      then presses C, M and K in turn, PRESSES_PER_KEY times each, and writes one line per press to PRESSES_FILE:
      key, key-down time, answer spoken (or -), milliseconds from key down to speech (or -).
  latency_driver.py report NAME=PRESSES_FILE ...
      Prints presses answered, median, p90, min and max for each, and the ratio of the last one's median to the
      first one's.
      Exits 1 when a file has no answered press (the measurement failed), never because of the figures.

Keys go to the X server through XTest from this process (what xdotool does), so the recorded key-down time is not
skewed by starting a process: it is read just before the request, and the request is known to be handled once
XSync returns. Orca's speech times are its own (datetime.now() on the same clock), read from its debug log.
"""
import ctypes
import datetime
import math
import os
import random
import re
import statistics
import subprocess
import sys
import time

# What the game answers to each key; the floor program gives the same answers.
ANSWERS = {
    "c": re.compile(r"-?\d+ of \d+\.?"),
    "m": re.compile(r"-?\d+ dollars\.?"),
    "k": re.compile(r"-?\d+ kills\.?"),
}
HOLD_S = 0.08            # a short key press, longer than a frame of the game
ANSWER_TIMEOUT_S = 5.0   # a press not answered within this counts as unanswered (the machine may be busy)
PAUSE_S = (0.25, 0.45)   # after an answer: a random pause, so presses fall at every point of the game's frame
# Orca's debug line: "HH:MM:SS.ffffff - SPEECH OUTPUT: 'text'" and then the voice, "{...}" or " voice=NAME{...}"
# (its key echo: "'c ' {...}").
SPEECH_LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{6}) - SPEECH OUTPUT: '(.*)'(?: voice=\S*?)? ?\{.*\}\s*$")


class XTest:
    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("cannot open the X display %s" % os.environ.get("DISPLAY"))

    def keycode(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        if code == 0:
            sys.exit("no key code for %s" % name)
        return code

    def key(self, code, down):
        """Sends the key event; returns once the X server has handled it."""
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)


class SpeechLog:
    """Orca's debug log, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = b""

    def new_lines(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return []
        self.offset += len(data)
        data = self.partial + data
        lines = data.split(b"\n")
        self.partial = lines.pop()
        return [line.decode("utf-8", "replace") for line in lines]

    def wait_for(self, predicate, timeout):
        """Reads new lines until one satisfies predicate(text); returns that text or None."""
        end = time.time() + timeout
        while True:
            for line in self.new_lines():
                m = SPEECH_LINE.match(line)
                if m and predicate(m.group(5)):
                    return m.group(5)
            if time.time() >= end:
                return None
            time.sleep(0.03)


def speech_times(path, day):
    """Every line Orca spoke, as (seconds since the epoch, text), in order. Orca writes the time of day only: the
    day is the one the measurement began on, and a time of day much earlier than that means the next day."""
    start = datetime.datetime.combine(day, datetime.time())
    out = []
    with open(path, "rb") as f:
        for raw in f:
            m = SPEECH_LINE.match(raw.decode("utf-8", "replace"))
            if not m:
                continue
            h, mi, s, us = (int(g) for g in m.groups()[:4])
            t = start + datetime.timedelta(hours=h, minutes=mi, seconds=s, microseconds=us)
            if out and t.timestamp() < out[-1][0] - 12 * 3600:
                t += datetime.timedelta(days=1)
            out.append((t.timestamp(), m.group(5)))
    return out


def find_window(pid, timeout):
    end = time.time() + timeout
    while time.time() < end:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    return None


def measure(args):
    orca_log, presses_file, per_key = args[0], args[1], int(args[2])
    menu = "--menu" in args[3:args.index("--")]
    command = args[args.index("--") + 1:]
    day = datetime.date.today()
    try:
        with open(orca_log, "rb") as f:
            started = b"ORCA: Startup complete" in f.read()
    except FileNotFoundError:
        started = False
    if not started:
        sys.exit("Orca is not running (it does not start while another Orca of this user runs)")
    log = SpeechLog(orca_log)
    x = XTest()
    codes = {name: x.keycode(name) for name in ["c", "m", "k", "Return", "Home"]}

    def press(name):
        t = time.time()
        x.key(codes[name], True)
        time.sleep(HOLD_S)
        x.key(codes[name], False)
        return t

    def answers_c(within):
        """Presses C until the program answers; the first answers also warm the screen reader up."""
        end = time.time() + within
        while time.time() < end:
            log.new_lines()
            press("c")
            if log.wait_for(ANSWERS["c"].fullmatch, 1.5) is not None:
                return True
        return False

    program = subprocess.Popen(command, stdout=open(presses_file + ".program.log", "w"), stderr=subprocess.STDOUT)
    try:
        win = find_window(program.pid, 60)
        if win is None:
            sys.exit("the program's window never appeared")
        subprocess.run(["xdotool", "windowactivate", "--sync", win], timeout=20, check=False)
        ready = False
        if menu:
            # The menu is read out when the window comes; its first line starts the game. The game then loads for
            # a few seconds, not seeing keys; C is pressed only after that: in the menu it selects the line
            # beginning with C, and when the game is slow to take the Return, both come in one go and the menu
            # takes the line C selected (seen once on a busy machine). If the game does not answer, Home goes back
            # to the first line and Return is tried again.
            heard = log.wait_for(lambda text: text.rstrip(".") == "start game", 30)
            for attempt in range(4):
                if heard is None:
                    print("the menu's first line was not heard; pressing Return anyway", file=sys.stderr)
                time.sleep(0.5)
                press("Return")
                time.sleep(3.0)
                ready = answers_c(20)
                if ready:
                    break
                print("no answer after Return (attempt %d); Home and Return again" % (attempt + 1), file=sys.stderr)
                log.new_lines()
                press("Home")
                heard = log.wait_for(lambda text: text.rstrip(".") == "start game", 5)
        else:
            ready = answers_c(60)
        if not ready:
            sys.exit("the program never answered C")
        for key in ["m", "k"]:
            time.sleep(0.3)
            log.new_lines()
            press(key)
            log.wait_for(ANSWERS[key].fullmatch, ANSWER_TIMEOUT_S)
        time.sleep(0.5)

        downs = []
        for _ in range(per_key):
            for key in ["c", "m", "k"]:
                log.new_lines()
                downs.append((key, press(key)))
                log.wait_for(ANSWERS[key].fullmatch, ANSWER_TIMEOUT_S)
                time.sleep(random.uniform(*PAUSE_S))
        time.sleep(1.0)
    finally:
        program.terminate()
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()

    # A press is answered by the first line with its answer spoken after it and before the next press. The keys
    # take turns, so an answer that comes late is never taken for the next press's.
    spoken = speech_times(orca_log, day)
    with open(presses_file, "w") as out:
        for i, (key, t) in enumerate(downs):
            until = downs[i + 1][1] if i + 1 < len(downs) else float("inf")
            hit = next(((st, text) for st, text in spoken if t <= st < until and ANSWERS[key].fullmatch(text)), None)
            if hit:
                out.write("%s\t%.6f\t%s\t%.1f\n" % (key, t, hit[1], (hit[0] - t) * 1000))
            else:
                out.write("%s\t%.6f\t-\t-\n" % (key, t))


def percentile(values, p):
    """Nearest rank."""
    ranked = sorted(values)
    return ranked[max(0, math.ceil(p / 100 * len(ranked)) - 1)]


def report(args):
    medians = []
    failed = False
    print("%-8s %9s %10s %8s %8s %8s" % ("program", "answered", "median ms", "p90 ms", "min ms", "max ms"))
    for arg in args:
        name, path = arg.split("=", 1)
        delays, presses = [], 0
        try:
            with open(path) as f:
                for line in f:
                    presses += 1
                    ms = line.rstrip("\n").split("\t")[3]
                    if ms != "-":
                        delays.append(float(ms))
        except FileNotFoundError:
            pass
        if not delays:
            print("%-8s %4d/%-4d  no answer was heard" % (name, 0, presses))
            failed = True
            medians.append(None)
            continue
        median = statistics.median(delays)
        medians.append(median)
        print("%-8s %4d/%-4d %10.1f %8.1f %8.1f %8.1f" % (name, len(delays), presses, median,
                                                         percentile(delays, 90), min(delays), max(delays)))
    if len(medians) >= 2 and medians[0] and medians[-1] is not None:
        print("ratio %s/%s (medians): %.2f" % (args[-1].split("=")[0], args[0].split("=")[0],
                                                medians[-1] / medians[0]))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "measure":
        measure(sys.argv[2:])
    elif len(sys.argv) > 1 and sys.argv[1] == "report":
        sys.exit(report(sys.argv[2:]))
    else:
        sys.exit(__doc__)
