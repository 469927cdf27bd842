#!/usr/bin/env bash
# A fight, end to end, under the Orca screen reader: the weapons' names and information, the copter's launch and
# report, and a fight with the machine gun and the copter until K reports the kill. Each answer is waited for in
# what Orca speaks.
# usage: fight.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
play_under_orca "$(realpath "$1")" "$2" fight_driver.py
[ $DRIVER_RC -eq 0 ] && pass "the fight went as it should" || fail "the driver reported failures (exit $DRIVER_RC)"
said "fists" && pass "Orca said \"fists\"" || fail "Orca never said \"fists\""
said "pusher damage: 2 HP. Range: 8 squares. Push amount: 8 squares." && pass "Orca read the pusher's line" \
    || fail "Orca never read the pusher's line"
said "1 kills" && pass "Orca said \"1 kills\"" || fail "Orca never said \"1 kills\""
end_of_play
