#!/usr/bin/env bash
# Every line the game speaks reaches the player through the Orca screen reader: a repeat, an empty line, a
# quick burst (and one longer than the speech label's four notifications), and lines that come while the screen reader is held up among them. Each non-empty line must appear in Orca's speech exactly once, exactly as spoken.
# usage: speech_orca.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
SPEAKER=$(realpath "$2")/corvanta_e2e_speaker
ORCA_SESSION=$E2E_DIR/orca-session.sh
fresh_home
OUT=$E2E_ROOT/orca

# The last lines come while the screen reader is held up (as on a busy machine): it must catch up with all of them.
HOLD=$E2E_ROOT/hold
lines=("You have 5 dollars." "You have 5 dollars." "" "#wait 400" "knife" "gun damage: 8 HP. Range: 10 squares."
       "Jump time: 800" "#wait 300" "Rock & roll <b>not bold</b> 100%" "#wait 600"
       "burst one" "burst two" "burst three" "burst four" "burst five" "burst six" "burst seven" "#wait 800"
       "#touch $HOLD" "#wait 200" "1 of 40" "1 of 40" "2 of 40")
export CRV_E2E_SPEAK=$(printf '%s\n' "${lines[@]}")
cat >"$E2E_ROOT/inside.sh" <<'INSIDE'
"$SPEAKER" & speaker=$!
# When the program says so, Orca stops reading for 600 ms, and the lines spoken meanwhile wait for it.
for _ in $(seq 500); do [ -e "$HOLD" ] && break; kill -0 $speaker 2>/dev/null || break; sleep 0.02; done
orca=$(sed -n 's/^orca pid //p' "$OUTDIR/pids")
if [ -e "$HOLD" ] && [ -n "$orca" ]; then kill -STOP "$orca"; sleep 0.6; kill -CONT "$orca"; fi
wait $speaker
INSIDE
export SPEAKER HOLD
cd "$E2E_ROOT" && WM=openbox bash "$ORCA_SESSION" "$OUT" bash "$E2E_ROOT/inside.sh" >"$E2E_ROOT/session.log" 2>&1
rc=$?
[ -e "$HOLD" ] && pass "Orca was held up while lines came" || fail "the program never reached the held-up lines"
[ $rc -eq 0 ] && pass "the program ended with exit code 0" || fail "exit code $rc"

# Orca's speech log: SPEECH OUTPUT: 'text.'  (Orca adds the full stop when the line has none of its own)
spoken=$(orca_spoke "$OUT")
expect "You have 5 dollars." 2
expect "knife" 1
expect "gun damage: 8 HP. Range: 10 squares." 1
expect "Jump time: 800" 1
expect "Rock & roll <b>not bold</b> 100%" 1
expect "1 of 40" 2
expect "2 of 40" 1
# Seven lines at once, more than the speech label's four notifications: all of them, in order.
burst=$(printf '%s\n' "$spoken" | sed -n 's/^burst \([a-z]*\)\.$/\1/p' | tr '\n' ' ')
[ "$burst" = "one two three four five six seven " ] && pass "a burst of seven lines read whole and in order" \
    || fail "a burst of seven lines was read as: $burst"
# The order is the order of speaking.
order=$(printf '%s\n' "$spoken" | grep -e knife -e "gun damage" -e "Jump time" | tr '\n' '|')
[ "$order" = "knife.|gun damage: 8 HP. Range: 10 squares.|Jump time: 800.|" ] && pass "burst in order" \
    || fail "order: $order"
[ $FAILS -eq 0 ] || { echo "--- Orca spoke:"; printf '%s\n' "$spoken"; }
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
