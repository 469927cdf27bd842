#!/usr/bin/env bash
# A player's first session, end to end, under the Orca screen reader: the main menu as a list Orca reads, the list
# of the game's sounds (learn sounds) and back, a game with its spoken reports (position, money, jump time), a
# pause, the volume, the key help (F12), walking, Escape back to the menu, and Exit. Afterwards the settings file
# holds the play time.
# usage: play.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
# The game is started from another folder: it finds the sound data beside its binary.
play_under_orca "$(realpath "$1")" "$2" play_driver.py
[ $DRIVER_RC -eq 0 ] || fail "the driver reported failures (exit $DRIVER_RC)"
said "Corvanta 1.1.1.488, 125 frame" && pass "Orca announced the window" || fail "Orca never announced the window"
said "Main Menu" && pass "Orca read the menu's name" || fail "Orca never said Main Menu"
said "List with 5 items" && ! printf '%s\n' "$spoken" | grep -qi "table with" \
    && pass "Orca announced the menu as a list with its number of items" || fail "the menu was not announced as a list"
said "learn sounds" && said "You've been playing for a total of !" && pass "Orca read the selection as it moved" \
    || fail "Orca did not read the learn sounds and play time lines"
after_title=$(printf '%s\n' "$spoken" | grep -A1 -x -F "Learn Sounds." | tail -n1)
said "Learn Sounds" && printf '%s\n' "$after_title" | grep -qx "List with [0-9]* items\.\{0,1\}" \
    && pass "Orca named the list of sounds and announced it as a list" \
    || fail "Orca did not announce Learn Sounds as a list"
[ "$(count "Main Menu")" -ge 3 ] && pass "Orca named the main menu again after back (and after the game)" \
    || fail "Orca named the main menu $(count "Main Menu") times, wanted at start, after back and after the game"
said "enemy footsteps" && said "enemy hit" && said "back" && pass "Orca read the sounds' lines as the player moved" \
    || fail "Orca did not read the sounds' lines"
said "0 of 40" && pass "C: \"0 of 40\"" || fail "C was not spoken as \"0 of 40\""
said "0 dollars" && pass "M: \"0 dollars\"" || fail "M was not spoken"
said "Jump time: 800" && pass "F4: \"Jump time: 800\"" || fail "F4 was not spoken"
said "Paused" && said "Resumed" && pass "P, P: \"Paused\", \"Resumed\"" || fail "P was not answered"
said "Volume 90" && pass "F7: \"Volume 90\"" || fail "F7 was not spoken"
printf '%s\n' "$spoken" | grep -qF "Left or J, Right or L (hold): walk one square at a time" \
    && pass "Orca read the key help's first line" || fail "Orca did not read the key help's first line"
moved=$(printf '%s\n' "$spoken" | sed -n 's/^\([0-9]*\) of 40\.\{0,1\}$/\1/p' | tail -n1)
[ -n "$moved" ] && [ "$moved" -ge 3 ] && [ "$moved" -le 5 ] && pass "about a second of Right walked $moved squares" \
    || fail "after holding Right the position was \"$moved\""

ini=$HOME/.config/CRV/crv.ini
if [ -f "$ini" ]; then
    value=$(tr -d '\r' <"$ini" | sed -n 's/^playtime = \([0-9]*\)$/\1/p')
    [ -n "$value" ] && [ "$value" -gt 0 ] && pass "crv.ini holds the play time ($value ms)" || fail "crv.ini: $(od -c "$ini" | head -3)"
    [ "$(head -c 3 "$ini" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] && pass "crv.ini starts with the byte order mark" \
        || fail "crv.ini has no byte order mark"
else
    fail "no $ini"
fi
if [ $FAILS -ne 0 ]; then
    echo "--- Orca spoke:"; printf '%s\n' "$spoken"
    echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
    echo "--- the events Orca had from the game, first 40:"
    grep -a "EVENT MANAGER: .* for .*corvanta" "$E2E_ROOT/orca/orca-debug.log" | cut -c1-200 | head -40
fi
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
