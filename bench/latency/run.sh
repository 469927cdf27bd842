#!/usr/bin/env bash
# Key-to-speech latency, as a player gets it: the time from a key going down to the Orca screen reader speaking
# the program's answer. Measured for the game and for a floor program of our own (bench/latency/floor.cpp: a bare
# GTK window that puts the same answers into the same kind of notification label the moment the key arrives, and
# keeps its main loop turning), each under its own headless Orca session (tests/e2e/support/orca-session.sh with
# openbox), in one run. The game is started in the build folder, its menu's "start game" chosen with Return; then
# C, M and K are pressed in turn (a short press, the next one a random 0.25-0.45 s after the answer), and each
# press is matched with the first line Orca speaks after it, before the next press, that is that key's answer
# ("0 of 40", "0 dollars", "0 kills"); Orca's key echo of the key's name is not an answer. Key-down times are read
# just before the key goes to the X server; speech times are the ones on Orca's "SPEECH OUTPUT" debug lines.
# Prints, per program, the presses answered, the median, p90, min and max in ms, then the ratio of the medians
# (game / floor). Exits non-zero only when the measurement failed (a program answered nothing), never because of
# the figures. It is a benchmark, not a test: the figures move with the load on the machine; run it more than once.
#
# usage: bench/latency/run.sh [BUILD_DIR]      (default: build; needs corvanta, sounds.dat, bench/latency_floor)
# knobs: PRESSES=15         presses of each of C, M and K, per program
#        ORCA_DEBUG=default Orca at its default debug level (as a player runs it), with only its speech lines
#                           and its start-up line written to the log; all: every line and event logged, as the
#                           end-to-end tests run it (slower: Orca does more for each line it speaks)
#        KEY_ECHO=on        off: Orca does not speak the names of keys (a setting players can choose)
#        KEEP=1             keep the logs (Orca's debug log, the presses) and print where they are
# needs: xvfb dbus at-spi2-core orca speech-dispatcher openbox xdotool x11-utils, Debian's python3 with pyatspi
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build}")
PY=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1
PRESSES=${PRESSES:-15}
for f in corvanta sounds.dat bench/latency_floor; do
    [ -e "$BUILD/$f" ] || { echo "no $BUILD/$f: build the project first (cmake --build $BUILD)" >&2; exit 2; }
done

# At its default level Orca writes nothing but errors; the speech and the start-up line (which orca-session.sh
# waits for) are let through at that level.
quiet='_println = orca.debug.println
def _speech_only(level, text="", timestamp=False):
    if level >= orca.debug.LEVEL_SEVERE or "SPEECH OUTPUT" in text or "ORCA: Startup complete" in text:
        _println(orca.debug.LEVEL_SEVERE, text, timestamp)
orca.debug.println = _speech_only
orca.debug.debugLevel = orca.debug.LEVEL_SEVERE'
case ${ORCA_DEBUG:=default} in
    default) customize=$quiet ;;
    all) customize="orca.debug.debugLevel = orca.debug.LEVEL_ALL" ;;
    *) echo "ORCA_DEBUG must be default or all" >&2; exit 2 ;;
esac
case ${KEY_ECHO:-on} in
    on) ;;
    off) customize+=$'\n'"orca.settings.enableKeyEcho = False" ;;
    *) echo "KEY_ECHO must be on or off" >&2; exit 2 ;;
esac
export ORCA_CUSTOMIZE=$customize
# No sound card is needed: OpenAL's null output plays (silently) in its place.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

OUT=$(mktemp -d /tmp/crv-latency.XXXXXX)
echo "Orca debug level $ORCA_DEBUG, key echo ${KEY_ECHO:-on}, $PRESSES presses each of C, M, K"
# One program in its own desktop and Orca; its presses go to $OUT/NAME/presses.tsv. Orca does not start while
# another Orca of this user runs (other sessions on a shared machine): the session is then tried again.
measure() {
    local name=$1 try; shift
    for try in 1 2 3 4 5; do
        mkdir -p "$OUT/$name"
        (cd "$BUILD" && WM=openbox bash "$ROOT/tests/e2e/support/orca-session.sh" "$OUT/$name" $PY \
            "$HERE/latency_driver.py" measure "$OUT/$name/orca-debug.log" "$OUT/$name/presses.tsv" "$PRESSES" "$@") \
            >"$OUT/$name/session.log" 2>&1 && return
        echo "$name: the session failed (try $try, its logs: $OUT/$name.try$try):" >&2
        grep -v '^dbus-daemon' "$OUT/$name/session.log" | tail -n 4 >&2
        mv "$OUT/$name" "$OUT/$name.try$try"; KEEP=1
        sleep 20
    done
}
measure floor -- "$BUILD/bench/latency_floor"
measure game --menu -- "$BUILD/corvanta"

$PY "$HERE/latency_driver.py" report floor="$OUT/floor/presses.tsv" game="$OUT/game/presses.tsv"
rc=$?
if [ -n "${KEEP:-}" ] || [ $rc -ne 0 ]; then echo "logs: $OUT"; else rm -rf "$OUT"; fi
exit $rc
