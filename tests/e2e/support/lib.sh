# Shared by the end-to-end scripts: a private headless desktop (Xvfb, a D-Bus session with the accessibility bus,
# openbox), a temporary HOME, and small checks. Source it; call fresh_home, then run the program with in_desktop (or
# under the Orca session, orca-session.sh).
set -u
PY=/usr/bin/python3            # Debian's python, the one with pyatspi
export PYTHONDONTWRITEBYTECODE=1   # the helpers import each other: no __pycache__ in the source tree
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$E2E_DIR/desktop.sh"
FAILS=0
# Test machines have no sound card: OpenAL's null output plays (silently) in its place.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
finish() { [ "$FAILS" -eq 0 ] && { echo "all checks passed"; exit 0; }; echo "$FAILS check(s) failed" >&2; exit 1; }

# A new temporary HOME with nothing in it, like a first run.
fresh_home() {
    E2E_ROOT=$(mktemp -d /tmp/crv-e2e.XXXXXX)
    export HOME=$E2E_ROOT/home XDG_RUNTIME_DIR=$E2E_ROOT/run
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
}

# Runs "$@" inside Xvfb + a D-Bus session + the AT-SPI bus + openbox. The command sees DISPLAY and the buses.
in_desktop() {
    desktop_start_x "$E2E_ROOT/xvfb.log" 1280x1100x24 || return 1
    unset NO_AT_BRIDGE
    export E2E_ROOT E2E_DIR
    dbus-run-session -- bash -c '
        source "$E2E_DIR/desktop.sh"
        gsettings set org.gnome.desktop.interface toolkit-accessibility true 2>/dev/null
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & atspi=$!
        desktop_start_wm openbox "$E2E_ROOT/openbox.log"
        "$@"; rc=$?
        kill $atspi 2>/dev/null
        desktop_stop_wm
        wait $atspi 2>/dev/null
        exit $rc' inner "$@"
    local rc=$?
    desktop_stop_x
    return $rc
}

# Waits until a top-level window with exactly this title exists; prints its X id.
wait_window() {
    local title=$1 id=""
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[.[\*^$]/\\&/g')\$" 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# What Orca spoke in a session whose output folder is $1: one line per utterance, as the player heard it.
orca_spoke() { sed -n "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" "$1/speech.log"; }
# Whether Orca said the line $1 (it adds a full stop to a line that has none): needs $spoken.
said() { printf '%s\n' "$spoken" | grep -q -x -F -e "$1" -e "$1."; }
# How often Orca said it.
count() { printf '%s\n' "$spoken" | grep -c -x -F -e "$1" -e "$1."; }
# Passes when Orca said the line $1 exactly $2 times.
expect() {
    local line=$1 want=$2 got
    got=$(count "$line")
    [ "$got" -eq "$want" ] && pass "spoken $want time(s): $line" || fail "spoken $got time(s), wanted $want: $line"
}

# Plays the game $1 under Orca, driven by the Python driver $3 of support/ (further arguments go to the driver
# after the game and its results file), in a fresh HOME and from a folder of its own (it finds the sound data
# beside its binary); skips the test when the build $2 has no sound data.
# Prints the driver's checks and sets DRIVER_RC (its exit code) and spoken (what Orca said).
play_under_orca() {
    [ -f "$(realpath "$2")/sounds.dat" ] || { echo "SKIP: no sounds.dat in $2"; exit 0; }
    fresh_home
    mkdir -p "$E2E_ROOT/play"
    cd "$E2E_ROOT/play" || exit 1
    : >"$E2E_ROOT/results.txt"
    SESSION_ROOT=$E2E_ROOT WM=openbox ORCA_WAIT=1 bash "$E2E_DIR/orca-session.sh" "$E2E_ROOT/orca" \
        $PY "$E2E_DIR/$3" "$1" "$E2E_ROOT/results.txt" "${@:4}" >"$E2E_ROOT/session.log" 2>&1
    DRIVER_RC=$?
    cat "$E2E_ROOT/results.txt"
    spoken=$(orca_spoke "$E2E_ROOT/orca")
}

# The end of a test run by play_under_orca: after a failure, what Orca said and what the game and the session
# logged; the folders go (unless KEEP is set), and the count of failures is the exit code.
end_of_play() {
    if [ $FAILS -ne 0 ]; then
        echo "--- Orca spoke:"; printf '%s\n' "$spoken"
        echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
        echo "--- session log:"; tail -30 "$E2E_ROOT/session.log"
    fi
    [ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
    finish
}
