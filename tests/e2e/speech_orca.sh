#!/usr/bin/env bash
# Every line the game speaks reaches the player through the Orca screen reader: a repeat, an empty line and a
# quick burst among them. Each non-empty line must appear in Orca's speech exactly once, exactly as spoken.
# usage: speech_orca.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
SPEAKER=$(realpath "$2")/corvanta_e2e_speaker
ORCA_SESSION=$E2E_DIR/orca-session.sh
fresh_home
OUT=$E2E_ROOT/orca

lines=("You have 5 dollars." "You have 5 dollars." "" "#wait 400" "knife" "gun damage: 8 HP. Range: 10 squares."
       "Jump time: 800" "#wait 300" "Rock & roll <b>not bold</b> 100%")
export CRV_E2E_SPEAK=$(printf '%s\n' "${lines[@]}")
cd "$E2E_ROOT" && WM=openbox bash "$ORCA_SESSION" "$OUT" "$SPEAKER" >"$E2E_ROOT/session.log" 2>&1
rc=$?
[ $rc -eq 0 ] && pass "the program ended with exit code 0" || fail "exit code $rc"

# Orca's speech log: SPEECH OUTPUT: 'text.'  (Orca adds the full stop when the line has none of its own)
spoken=$(sed -n "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" "$OUT/speech.log")
count() { printf '%s\n' "$spoken" | grep -c -x -F -e "$1" -e "$1."; }
expect() {
    local line=$1 want=$2 got
    got=$(count "$line")
    [ "$got" -eq "$want" ] && pass "spoken $want time(s): $line" || fail "spoken $got time(s), wanted $want: $line"
}
expect "You have 5 dollars." 2
expect "knife" 1
expect "gun damage: 8 HP. Range: 10 squares." 1
expect "Jump time: 800" 1
expect "Rock & roll <b>not bold</b> 100%" 1
# The order is the order of speaking.
order=$(printf '%s\n' "$spoken" | grep -e knife -e "gun damage" -e "Jump time" | tr '\n' '|')
[ "$order" = "knife.|gun damage: 8 HP. Range: 10 squares.|Jump time: 800.|" ] && pass "burst in order" \
    || fail "order: $order"
[ $FAILS -eq 0 ] || { echo "--- Orca spoke:"; printf '%s\n' "$spoken"; }
rm -rf "$E2E_ROOT"
finish
