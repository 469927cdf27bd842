#!/usr/bin/env bash
# A fight, end to end, under the Orca screen reader: the weapons' names and information, the copter's launch and
# report, and a fight with the machine gun and the copter until K reports the kill. Each answer is waited for in
# what Orca speaks.
# usage: fight.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
GAME=$(realpath "$1")
[ -f "$(realpath "$2")/sounds.dat" ] || { echo "SKIP: no sounds.dat in $2"; exit 0; }
fresh_home
mkdir -p "$E2E_ROOT/play"
cd "$E2E_ROOT/play" || exit 1
: >"$E2E_ROOT/results.txt"
SESSION_ROOT=$E2E_ROOT WM=openbox ORCA_WAIT=1 bash "$E2E_DIR/orca-session.sh" "$E2E_ROOT/orca" \
    $PY "$E2E_DIR/fight_driver.py" "$GAME" "$E2E_ROOT/results.txt" >"$E2E_ROOT/session.log" 2>&1
rc=$?
cat "$E2E_ROOT/results.txt"
[ $rc -eq 0 ] && pass "the fight went as it should" || fail "the driver reported failures (exit $rc)"

spoken=$(sed -n "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" "$E2E_ROOT/orca/speech.log")
said() { printf '%s\n' "$spoken" | grep -q -x -F -e "$1" -e "$1."; }
said "fists" && pass "Orca said \"fists\"" || fail "Orca never said \"fists\""
said "pusher damage: 2 HP. Range: 8 squares. Push amount: 8 squares." && pass "Orca read the pusher's line" \
    || fail "Orca never read the pusher's line"
said "1 kills" && pass "Orca said \"1 kills\"" || fail "Orca never said \"1 kills\""
if [ $FAILS -ne 0 ]; then
    echo "--- Orca spoke:"; printf '%s\n' "$spoken"
    echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
    echo "--- session log:"; tail -30 "$E2E_ROOT/session.log"
fi
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
