#!/usr/bin/env bash
# The store, end to end, under the Orca screen reader: money earned in a fight, S opens the store, the amount
# prompt, a refused amount and its error box, a purchase, "Exit store" back to the game. Each answer is waited
# for in what Orca speaks.
# usage: store.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
play_under_orca "$(realpath "$1")" "$2" store_driver.py
[ $DRIVER_RC -eq 0 ] && pass "the store went as it should" || fail "the driver reported failures (exit $DRIVER_RC)"
end_of_play
