#!/usr/bin/env bash
# A death, end to end, under the Orca screen reader: the enemy wins, the death sound plays to its end, Orca
# reads "You have died!" from the statistics window and the lines after it, the play time is saved, and Return
# leads back to the main menu. Each answer is waited for in what Orca speaks.
# usage: death.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
play_under_orca "$(realpath "$1")" "$2" death_driver.py "$(realpath "$2")"
[ $DRIVER_RC -eq 0 ] && pass "the death went as it should" || fail "the driver reported failures (exit $DRIVER_RC)"
end_of_play
