# tests/e2e/support/desktop.sh — a private X display for tests, and a window manager on it: the one way the test
# scripts start them (lib.sh, orca-session.sh, scripts/test.sh). Source it, then:
#   desktop_start_x LOG [SIZE [NUMBER]]
#                               starts Xvfb on a free display (or on :NUMBER) with a screen of SIZE (default
#                               1280x1100x24) and returns once the display takes connections, with DISPLAY exported
#                               and DESKTOP_X_PID set; returns 1 when it never does
#   desktop_start_wm WM LOG     starts the window manager WM on $DISPLAY and returns once it has put up its check
#                               window, with DESKTOP_WM_PID set; returns 1, with a warning, when it never does
#   desktop_stop_wm             ends the window manager started here (from the same shell)
#   desktop_stop_x              ends the X server started here (from the same shell)
# Safe under set -eu. Needs xvfb and x11-utils (xdpyinfo, xprop).

desktop_start_x() {
    local log=$1 size=${2:-1280x1100x24} number=${3:-} displayfile
    displayfile=$(mktemp)
    # Xvfb writes the number of the display it took once it takes connections; it can be slow to start. It must
    # not reset when its last client leaves: a program that connects during a reset is refused ("cannot open the
    # display"), and between the readiness check below, the bus launcher and the program there are such moments.
    Xvfb ${number:+":$number"} -displayfd 5 -screen 0 "$size" -nolisten tcp -noreset 5>"$displayfile" >"$log" 2>&1 &
    DESKTOP_X_PID=$!
    for _ in $(seq 600); do
        [ -s "$displayfile" ] && break
        kill -0 "$DESKTOP_X_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$displayfile" ]; then
        rm -f "$displayfile"
        echo "desktop: Xvfb did not start (see $log)" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$displayfile")"
    rm -f "$displayfile"
    for _ in $(seq 200); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "desktop: $DISPLAY takes no connections" >&2
    return 1
}

desktop_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# A window manager that fails to open the display (it did while Xvfb reset between clients) is started again.
desktop_start_wm() {
    local wm=$1 log=$2 attempt
    for attempt in 1 2 3 4 5; do
        [ "$attempt" -gt 1 ] && sleep 0.5   # give the display a moment before the next try
        "$wm" >>"$log" 2>&1 &
        DESKTOP_WM_PID=$!
        for _ in $(seq 100); do
            desktop_wm_ready && return 0
            kill -0 "$DESKTOP_WM_PID" 2>/dev/null || break
            sleep 0.05
        done
        desktop_wm_ready && return 0
        kill "$DESKTOP_WM_PID" 2>/dev/null || true
        wait "$DESKTOP_WM_PID" 2>/dev/null || true
    done
    DESKTOP_WM_PID=
    echo "WARNING: the window manager $wm is not running; its log ends:" >&2
    tail -n 5 "$log" >&2 2>/dev/null || true
    return 1
}

desktop_stop_wm() {
    [ -n "${DESKTOP_WM_PID:-}" ] || return 0
    kill "$DESKTOP_WM_PID" 2>/dev/null || true
    wait "$DESKTOP_WM_PID" 2>/dev/null || true
    DESKTOP_WM_PID=
}

desktop_stop_x() {
    [ -n "${DESKTOP_X_PID:-}" ] || return 0
    kill "$DESKTOP_X_PID" 2>/dev/null || true
    wait "$DESKTOP_X_PID" 2>/dev/null || true
    DESKTOP_X_PID=
}
