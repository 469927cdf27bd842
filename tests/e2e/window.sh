#!/usr/bin/env bash
# The real program as a player starts it: without a display it says why and stops; on a desktop its window comes
# up with its exact title, its configuration folders exist, and closing the window (in the main menu or during a
# game) ends it with exit code 0.
# usage: window.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
GAME=$(realpath "$1")
fresh_home

# No display at all.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$GAME" 2>&1 >/dev/null); rc=$?
[ $rc -ne 0 ] && pass "no display: exit code $rc" || fail "no display: exit code 0"
[ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] && printf '%s' "$err" | grep -qi display \
    && pass "no display: one line naming the display" || fail "no display: stderr was: $err"

session() {
    cd "$E2E_ROOT" || exit 1
    "$GAME" >"$E2E_ROOT/game.log" 2>&1 & game=$!
    title="Corvanta 1.1.1.488, 125"
    if ! win=$(wait_window "$title"); then echo "FAIL: no window titled $title"; kill $game; exit 1; fi
    echo "window $win"
    $PY "$E2E_DIR/atspi_query.py" "$(basename "$GAME")" >"$E2E_ROOT/frames.txt" 2>&1
    xwininfo -id "$win" >"$E2E_ROOT/xwininfo.txt"
    sleep 0.5
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    if kill -0 $game 2>/dev/null; then echo "FAIL: still running after the close request"; kill $game; fi
    wait $game; echo "exit $?" >"$E2E_ROOT/exit.txt"
}
export -f session wait_window; export GAME E2E_ROOT E2E_DIR PY
in_desktop bash -c session

grep -qx "Corvanta 1.1.1.488, 125" "$E2E_ROOT/frames.txt" && pass "AT-SPI frame named with the exact title" \
    || fail "frames seen through AT-SPI: $(cat "$E2E_ROOT/frames.txt")"
grep -q "Width: 400" "$E2E_ROOT/xwininfo.txt" && grep -q "Height: 400" "$E2E_ROOT/xwininfo.txt" \
    && pass "client area 400 x 400" || fail "window size: $(grep -E 'Width|Height' "$E2E_ROOT/xwininfo.txt")"
[ "$(cat "$E2E_ROOT/exit.txt" 2>/dev/null)" = "exit 0" ] && pass "close request ends with exit code 0" \
    || fail "after the close request: $(cat "$E2E_ROOT/exit.txt" 2>/dev/null) $(cat "$E2E_ROOT/game.log")"
[ -d "$HOME/.config/CRV" ] && pass "first run made .config/CRV" || fail "no $HOME/.config/CRV"

# Alt+F4 in the middle of a game ends the program too, at the first try, every time.
ROUNDS=20
in_game_session() {
    cd "$E2E_ROOT" || exit 1
    for round in $(seq "$ROUNDS"); do
        "$GAME" >"$E2E_ROOT/game.log" 2>&1 & game=$!
        win=$(wait_window "Corvanta 1.1.1.488, 125") || { echo "round $round: no window"; kill $game; continue; }
        sleep 0.5
        timeout 10 xdotool windowactivate --sync "$win" key Return   # start game (no hang without a window manager)
        sleep 1
        # The main menu's list is gone once the game runs; a Return that was lost would leave the menu, whose close
        # request also ends the program with 0.
        menus=$($PY "$E2E_DIR/atspi_query.py" "$(basename "$GAME")" --lists 2>&1)
        if [ -n "$menus" ]; then
            echo "round $round: no game running (lists on the window: $(printf '%s' "$menus" | tr '\n' ' '))"
            kill $game; wait $game; continue
        fi
        timeout 10 xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
        for _ in $(seq 100); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
        if kill -0 $game 2>/dev/null; then
            echo "round $round: still running (active window $(timeout 5 xdotool getactivewindow 2>&1), ours $win;" \
                "its log: $(tail -n 5 "$E2E_ROOT/game.log" | tr '\n' ' '))"
            kill $game
        fi
        wait $game; echo "round $round: exit $?"
    done >"$E2E_ROOT/in_game.txt"
}
if [ -f "$(realpath "$2")/sounds.dat" ]; then
    export -f in_game_session; export ROUNDS
    in_desktop bash -c in_game_session
    closed=$(grep -c 'exit 0$' "$E2E_ROOT/in_game.txt")
    [ "$closed" -eq "$ROUNDS" ] && pass "Alt+F4 during a game ends it with exit code 0 ($closed of $ROUNDS)" \
        || fail "Alt+F4 during a game: $(tr '\n' ' ' <"$E2E_ROOT/in_game.txt")"
fi
rm -rf "$E2E_ROOT"
finish
