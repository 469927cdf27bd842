#!/usr/bin/env bash
# A player who runs no screen reader hears the game's lines through speech-dispatcher: each non-empty line once.
# usage: speech_dispatcher.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
SPEAKER=$(realpath "$2")/corvanta_e2e_speaker
fresh_home
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$E2E_ROOT/spd"
# speech-dispatcher with its dummy module only (no audio), logging every text it receives.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
LogLevel 5
LogDir "$E2E_ROOT/spd"
Timeout 0
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
CONF
lines=("Welcome back" "Welcome back" "" "Jump time: 800")
export CRV_E2E_SPEAK=$(printf '%s\n' "${lines[@]}")
run() {
    gsettings set org.gnome.desktop.a11y.applications screen-reader-enabled false 2>/dev/null
    cd "$E2E_ROOT" && "$SPEAKER" >"$E2E_ROOT/game.log" 2>&1
    rc=$?
    pkill -u "$(id -u)" -x speech-dispatcher 2>/dev/null
    return $rc
}
export -f run; export SPEAKER E2E_ROOT
in_desktop bash -c run
rc=$?
[ $rc -eq 0 ] && pass "the program ended with exit code 0" || fail "exit code $rc: $(cat "$E2E_ROOT/game.log")"

# speech-dispatcher logs every message it queues for speaking.
texts=$(sed -n 's/.*Queueing message |\(.*\)| with priority.*/\1/p' "$E2E_ROOT"/spd/speech-dispatcher.log 2>/dev/null)
n_welcome=$(printf '%s\n' "$texts" | grep -c -x -F "Welcome back")
n_jump=$(printf '%s\n' "$texts" | grep -c -x -F "Jump time: 800")
[ "$n_welcome" -eq 2 ] && pass "repeat spoken twice" || fail "\"Welcome back\" reached speech-dispatcher $n_welcome time(s)"
[ "$n_jump" -eq 1 ] && pass "last line spoken once" || fail "\"Jump time: 800\" reached speech-dispatcher $n_jump time(s)"
[ $FAILS -eq 0 ] || { echo "--- speech-dispatcher log:"; tail -50 "$E2E_ROOT"/spd/speech-dispatcher.log; }
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
