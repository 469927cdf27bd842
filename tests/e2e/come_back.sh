#!/usr/bin/env bash
# Under the Orca screen reader: a player who switches to another window and back hears the game's last line
# again; and the lines the game speaks just before it ends are all read before its window goes.
# usage: come_back.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
SPEAKER=$(realpath "$2")/corvanta_e2e_speaker
fresh_home
OUT=$E2E_ROOT/orca
SPOKEN=$E2E_ROOT/spoken
BACK=$E2E_ROOT/back
# The game says a line, waits while the player is away and back, then says two lines and ends at once.
lines=("You have 5 dollars." "#touch $SPOKEN" "#wait 8000" "Killed by the enemy." "Your score: 12" "#end")
export CRV_E2E_SPEAK=$(printf '%s\n' "${lines[@]}")
cat >"$E2E_ROOT/inside.sh" <<'INSIDE'
"$SPEAKER" >"$E2E_ROOT/game.log" 2>&1 & speaker=$!
for _ in $(seq 300); do [ -e "$SPOKEN" ] && break; kill -0 $speaker 2>/dev/null || break; sleep 0.02; done
game=$(xdotool search --onlyvisible --name '^Corvanta 1\.1\.1\.488, 125$' | head -n1)
sleep 1.5   # Orca reads the line
# Alt+Tab to another program's window, and back.
$PY -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk
w = Gtk.Window(title="Other program"); w.add(Gtk.Button(label="Other button")); w.show_all(); Gtk.main()' &
other=$!
for _ in $(seq 100); do w=$(xdotool search --onlyvisible --name '^Other program$' | head -n1); [ -n "$w" ] && break; sleep 0.05; done
xdotool windowactivate --sync "$w"
sleep 1.5
echo "other window $w, game window $game" >"$BACK"
xdotool windowactivate --sync "$game"
sleep 2   # Orca reads the window and the line again
kill $other 2>/dev/null
wait $speaker
INSIDE
export SPEAKER SPOKEN BACK PY E2E_ROOT
cd "$E2E_ROOT" && WM=openbox bash "$E2E_DIR/orca-session.sh" "$OUT" bash "$E2E_ROOT/inside.sh" >"$E2E_ROOT/session.log" 2>&1
rc=$?
[ -e "$BACK" ] && pass "switched away and back: $(cat "$BACK")" || fail "the program never spoke its first line"
[ $rc -eq 0 ] && pass "the program ended with exit code 0" || fail "exit code $rc"

spoken=$(orca_spoke "$OUT")
expect "You have 5 dollars." 2   # when said, and again on coming back
expect "Killed by the enemy." 1
expect "Your score: 12" 1
# Away: the other program is read; back: the game's window, then its line.
after=$(printf '%s\n' "$spoken" | sed -n '/Other button/,$p' | grep -e "You have 5 dollars" -e "Corvanta 1.1.1.488, 125" \
    | tr '\n' '|')
[ "$after" = "Corvanta 1.1.1.488, 125 frame.|You have 5 dollars.|" ] \
    && pass "back in the game: the window, then the line" || fail "back in the game, Orca said: $after"
[ $FAILS -eq 0 ] || { echo "--- Orca spoke:"; printf '%s\n' "$spoken"; echo "--- game log:"; cat "$E2E_ROOT/game.log"; }
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
