#!/usr/bin/env bash
# A desktop whose accessibility registry is slow to answer when the game starts (a busy machine): the screen
# reader must still announce the game's window and its main menu, not only the first line of the list.
# usage: busy_registry.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
GAME=$(realpath "$1")
[ -f "$(realpath "$2")/sounds.dat" ] || { echo "SKIP: no sounds.dat in $2"; exit 0; }
fresh_home
mkdir -p "$E2E_ROOT/play"
cat >"$E2E_ROOT/inside.sh" <<'INSIDE'
# The registry is held still for a second while the game starts, then let go.
registry=$(pgrep -n -f at-spi2-registryd)
[ -n "$registry" ] || { echo "no registry"; exit 3; }
kill -STOP "$registry"
"$GAME" >"$E2E_ROOT/play/game.log" 2>&1 &
game=$!
sleep 1
kill -CONT "$registry"
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Corvanta 1\.1\.1\.488, 125$' >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 2   # the screen reader reads the window and the menu
xdotool key End; sleep 0.5; xdotool key Return
for _ in $(seq 100); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
kill $game 2>/dev/null
wait $game
INSIDE
export GAME E2E_ROOT
cd "$E2E_ROOT/play" || exit 1
WM=openbox bash "$E2E_DIR/orca-session.sh" "$E2E_ROOT/orca" bash "$E2E_ROOT/inside.sh" >"$E2E_ROOT/session.log" 2>&1
rc=$?
[ $rc -eq 0 ] && pass "Exit ended the game with exit code 0" || fail "exit code $rc"

spoken=$(orca_spoke "$E2E_ROOT/orca")
said "Corvanta 1.1.1.488, 125 frame" && pass "Orca announced the window" || fail "Orca never announced the window"
said "Main Menu" && pass "Orca read the menu's name" || fail "Orca never said Main Menu"
said "start game" && pass "Orca read the selected line" || fail "Orca never read the first line"
[ $FAILS -eq 0 ] || { echo "--- Orca spoke:"; printf '%s\n' "$spoken"; echo "--- game log:"; cat "$E2E_ROOT/play/game.log"; }
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
