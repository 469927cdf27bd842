#!/usr/bin/env bash
# The processor share of the real game while a game runs: the real program with its GTK window on a virtual
# display, the accessibility bus up as on a player's desktop, a game started with Return, then the CPU time each
# thread used over a stretch of play, read from /proc. Nothing is pressed during the stretch: this is the cost of
# the frame loop itself (the main thread) and of the sound mixer (OpenAL's thread, here on its null output).
# With "copter" the copter is launched (7) first and flies through the stretch: the enemy and the copter then
# move, and the board picture changes, several times a second.
#   bench/game_cpu.sh [BUILD_DIR] [SECONDS] [copter]      defaults: build in the source folder, 20 s, grounded
# Needs Xvfb, dbus-run-session, xdotool and at-spi2-core (scripts/install-deps.sh --test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
seconds=${2:-20}
fly=${3:-}
[ -x "$build/corvanta" ] && [ -f "$build/sounds.dat" ] || { echo "build the game and sounds.dat in $build first" >&2; exit 2; }
work=$(mktemp -d /tmp/crv-cpu.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} BUILD=$build SECONDS_OF_PLAY=$seconds \
    FLY=$fly WORK=$work
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset NO_AT_BRIDGE

# The display as the tests start it; the server is waited for when it goes: one that is still going away when the
# next run starts can take the new server's socket with it, and the next game then finds no display.
source "$(dirname "$0")/../tests/e2e/support/desktop.sh"
trap 'desktop_stop_x; rm -rf "$work"' EXIT
desktop_start_x "$work/xvfb.log" 1024x768x24 || exit 1

dbus-run-session -- bash -c '
    gsettings set org.gnome.desktop.interface toolkit-accessibility true 2>/dev/null
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & atspi=$!
    cd "$BUILD"
    ./corvanta >"$WORK/game.log" 2>&1 & game=$!
    for _ in $(seq 100); do win=$(xdotool search --name "^Corvanta " 2>/dev/null | head -n1); [ -n "$win" ] && break; sleep 0.1; done
    sleep 1
    xdotool windowfocus --sync "$win" key Return   # start game
    sleep 2
    if [ "$FLY" = copter ]; then xdotool key 7; sleep 1; fi
    # Run time of each thread in ns (schedstat), with its name.
    ticks() { for t in /proc/$game/task/*; do echo "$(basename "$t") $(cut -d" " -f2 "$t/stat") $(cut -d" " -f1 "$t/schedstat")"; done; }
    # How often the main thread woke (a frame in which nothing comes wakes it once).
    wakeups() { awk "/^voluntary_ctxt_switches/ { print \$2 }" /proc/$game/task/$game/status; }
    ticks | sort >before; w1=$(wakeups)
    start=$(date +%s.%N)
    sleep "$SECONDS_OF_PLAY"
    ticks | sort >after; w2=$(wakeups)
    end=$(date +%s.%N)
    if ! kill -0 $game 2>/dev/null; then
        echo "the game was not running through the stretch; what it said:" >&2; cat "$WORK/game.log" >&2; exit 1
    fi
    kill $game $atspi 2>/dev/null
    echo "CPU share of one core over $(printf "%.1f" "$(echo "$end - $start" | bc)") s of a running game:"
    join before after | awk -v s="$(echo "$end - $start" | bc)" -v main="$game" "
        { share = (\$5 - \$3) / 1e9 / s * 100; total += share;
          if (share > 0.05 || \$1 == main) printf \"  %-8s %-16s %6.2f %%\n\", (\$1 == main ? \"main\" : \$1), \$2, share }
        END { printf \"  %-25s %6.2f %%\n\", \"all threads\", total }"
    echo "  the main thread woke $(echo "($w2 - $w1) / ($end - $start)" | bc) times a second"
' 2>"$work/session.log" || { grep -v dbus-daemon "$work/session.log" >&2; exit 1; }   # else the bus's chatter
if [ -x "$build/bench/frame_rhythm" ]; then
    "$build/bench/frame_rhythm" "$seconds" >"$work/rhythm.txt" & rhythm=$!
    sleep 1
    r1=$(cut -d" " -f1 "/proc/$rhythm/schedstat"); sleep $((seconds - 2)); r2=$(cut -d" " -f1 "/proc/$rhythm/schedstat")
    wait $rhythm
    awk -v ns=$((r2 - r1)) -v s=$((seconds - 2)) \
        '{ printf "  the frame\047s wait alone: %.2f %% (%s frames in %d s)\n", ns / 1e9 / s * 100, $1, s + 2 }' \
        "$work/rhythm.txt"
fi
