# Shared by the end-to-end scripts: a private headless desktop (Xvfb, a D-Bus session with the accessibility bus,
# optionally openbox), a temporary HOME, and small checks. Source it; call desktop_start, then run the program.
set -u
PY=/usr/bin/python3            # Debian's python, the one with pyatspi
export PYTHONDONTWRITEBYTECODE=1   # the helpers import each other: no __pycache__ in the source tree
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
    # Xvfb chooses a free display and writes its number once it takes connections (it can be slow to start).
    rm -f "$E2E_ROOT/display"
    Xvfb -displayfd 5 -screen 0 1280x1100x24 -nolisten tcp 5>"$E2E_ROOT/display" >"$E2E_ROOT/xvfb.log" 2>&1 &
    local xvfb=$!
    for _ in $(seq 600); do [ -s "$E2E_ROOT/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$E2E_ROOT/display")"
    for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    unset NO_AT_BRIDGE
    export E2E_ROOT
    dbus-run-session -- bash -c '
        gsettings set org.gnome.desktop.interface toolkit-accessibility true 2>/dev/null
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & atspi=$!
        # The window manager is ready once it has put up its check window. Now and then openbox fails to open a
        # display that has only just come up; it is then started again.
        wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
        for _ in 1 2 3; do
            openbox >>"$E2E_ROOT/openbox.log" 2>&1 & wm=$!
            for _ in $(seq 100); do wm_ready && break; kill -0 $wm 2>/dev/null || break; sleep 0.05; done
            wm_ready && break
            kill $wm 2>/dev/null; wait $wm 2>/dev/null
        done
        wm_ready || echo "WARNING: openbox is not running" >&2
        "$@"; rc=$?
        kill $wm $atspi 2>/dev/null; wait $wm $atspi 2>/dev/null
        exit $rc' inner "$@"
    local rc=$?
    kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
    return $rc
}

# Waits until a top-level window with exactly this title exists; prints its X id.
wait_window() {
    local title=$1 id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[.[\*^$]/\\&/g')\$" 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
