#!/usr/bin/env bash
# The store, end to end, under the Orca screen reader: money earned in a fight, S opens the store, the amount
# prompt, a refused amount and its error box, a purchase, "Exit store" back to the game. Each answer is waited
# for in what Orca speaks.
# usage: store.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
GAME=$(realpath "$1")
[ -f "$(realpath "$2")/sounds.dat" ] || { echo "SKIP: no sounds.dat in $2"; exit 0; }
fresh_home
mkdir -p "$E2E_ROOT/play"
cd "$E2E_ROOT/play" || exit 1
: >"$E2E_ROOT/results.txt"
SESSION_ROOT=$E2E_ROOT WM=openbox ORCA_WAIT=1 bash "$E2E_DIR/orca-session.sh" "$E2E_ROOT/orca" \
    $PY "$E2E_DIR/store_driver.py" "$GAME" "$E2E_ROOT/results.txt" >"$E2E_ROOT/session.log" 2>&1
rc=$?
cat "$E2E_ROOT/results.txt"
[ $rc -eq 0 ] && pass "the store went as it should" || fail "the driver reported failures (exit $rc)"
if [ $FAILS -ne 0 ]; then
    echo "--- Orca spoke:"; sed -n "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" "$E2E_ROOT/orca/speech.log"
    echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
    echo "--- session log:"; tail -30 "$E2E_ROOT/session.log"
fi
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
