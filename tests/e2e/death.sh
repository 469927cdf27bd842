#!/usr/bin/env bash
# A death, end to end, under the Orca screen reader: the enemy wins, the death sound plays to its end, Orca
# reads "You have died!" from the statistics window and the lines after it, the play time is saved, and Return
# leads back to the main menu. Each answer is waited for in what Orca speaks.
# usage: death.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
GAME=$(realpath "$1")
[ -f "$(realpath "$2")/sounds.dat" ] || { echo "SKIP: no sounds.dat in $2"; exit 0; }
fresh_home
mkdir -p "$E2E_ROOT/play"
cd "$E2E_ROOT/play" || exit 1
: >"$E2E_ROOT/results.txt"
SESSION_ROOT=$E2E_ROOT WM=openbox ORCA_WAIT=1 bash "$E2E_DIR/orca-session.sh" "$E2E_ROOT/orca" \
    $PY "$E2E_DIR/death_driver.py" "$GAME" "$E2E_ROOT/results.txt" "$(realpath "$2")" >"$E2E_ROOT/session.log" 2>&1
rc=$?
cat "$E2E_ROOT/results.txt"
[ $rc -eq 0 ] && pass "the death went as it should" || fail "the driver reported failures (exit $rc)"
if [ $FAILS -ne 0 ]; then
    echo "--- Orca spoke:"; sed -n "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" "$E2E_ROOT/orca/speech.log"
    echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
    echo "--- session log:"; tail -30 "$E2E_ROOT/session.log"
fi
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
