#!/usr/bin/env bash
# The game and the project's own server, end to end, under the Orca screen reader. PHP's built-in server runs
# server/ with 41 runs counted and version 1.2.0 published, but no archive yet (and the update's files come slowly,
# as over a slow line). The game, installed as a release that updates itself and pointed at the server with
# CRV_SERVER_URL, is started twice. First: it reports its run (the server counts 42) and the newer version brings up
# the "Alert" question, which Orca reads; No (Escape) downloads nothing, and the main menu says 42. Second: Yes
# (Return) says "Downloading update", then the "Download error" box, both read by Orca; the menu says 43.
# usage: web.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
BUILD=$(realpath "$2")
SOURCE=$(cd "$E2E_DIR/../../.." && pwd)
[ -f "$BUILD/sounds.dat" ] || { echo "SKIP: no sounds.dat in $2"; exit 0; }
fresh_home

# The game as a player installs a release: a folder of its own with the updater, the sounds and the marker.
INSTALL=$E2E_ROOT/corvanta
mkdir -p "$INSTALL"
cp "$(realpath "$1")" "$INSTALL/corvanta"
cp "$BUILD/crv-updater" "$BUILD/sounds.dat" "$SOURCE/tools/updater/crv-installation.txt" "$INSTALL/"

# The project server, in a copy, with 41 runs counted and version 1.2.0 published.
SERVER=$E2E_ROOT/server
cp -r "$SOURCE/server" "$SERVER"
rm -rf "$SERVER/data" "$SERVER"/public/projects/*runs.txt "$SERVER"/public/softs/*
printf '1.2.0\n' >"$SERVER/public/projects/CRVversion.txt"
(cd "$SERVER" && php -r 'require "lib/run_counter.php"; $c = crv_config();
    for ($i = 0; $i < 41; $i++) { crv_count_run($c, "CRV"); }') || fail "the server's count could not be prepared"
PORT=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
php -S "127.0.0.1:$PORT" -t "$SERVER/public" "$E2E_DIR/slow_softs_router.php" >"$E2E_ROOT/php.log" 2>&1 &
php=$!
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break; sleep 0.05; done
export CRV_SERVER_URL=http://127.0.0.1:$PORT

mkdir -p "$E2E_ROOT/play"
cd "$E2E_ROOT/play" || exit 1
: >"$E2E_ROOT/results.txt"
SESSION_ROOT=$E2E_ROOT WM=openbox ORCA_WAIT=1 bash "$E2E_DIR/orca-session.sh" "$E2E_ROOT/orca" \
    $PY "$E2E_DIR/web_driver.py" "$INSTALL/corvanta" "$E2E_ROOT/results.txt" >"$E2E_ROOT/session.log" 2>&1
rc=$?
kill $php 2>/dev/null
wait $php 2>/dev/null
cat "$E2E_ROOT/results.txt"
[ $rc -eq 0 ] || fail "the driver reported failures (exit $rc)"

spoken=$(sed -n "s/.*SPEECH OUTPUT: '\(.*\)'{.*/\1/p" "$E2E_ROOT/orca/speech.log")
said() { printf '%s\n' "$spoken" | grep -q -x -F -e "$1" -e "$1."; }
said "There is a new version of CRV available, 1.2.0. Would you like to download it now?" \
    && pass "Orca read the update question" || fail "Orca never read the update question"
said "CRV has been run a total of 42 times on this platform!" && pass "Orca read the first run's count" \
    || fail "Orca never read the first run's count"
said "Downloading update" && pass "Orca said \"Downloading update\"" || fail "Orca never said \"Downloading update\""
said "There was an error downloading CRVLinux.zip." && pass "Orca read the download error" \
    || fail "Orca never read the download error"
said "CRV has been run a total of 43 times on this platform!" && pass "Orca read the second run's count" \
    || fail "Orca never read the second run's count"
# Orca reads the line before the download holds the game up, not after it. (Back in the game's window after the
# box, the window's last line is read again.)
order=$(printf '%s\n' "$spoken" | grep -e '^Downloading update' -e 'There was an error downloading' | head -n2 \
    | tr '\n' '|')
[ "$order" = "Downloading update.|There was an error downloading CRVLinux.zip.|" ] \
    && pass "\"Downloading update\" came before the error" || fail "in this order: $order"
[ "$(cat "$SERVER/public/projects/CRVruns.txt" 2>/dev/null)" = "43" ] && pass "the server counted both runs: 43" \
    || fail "the server's count file says: $(cat "$SERVER/public/projects/CRVruns.txt" 2>/dev/null)"
[ "$(grep -c 'POST /projects/run.php' "$E2E_ROOT/php.log")" = 2 ] && pass "each run was posted" \
    || fail "runs posted: $(grep -c 'POST /projects/run.php' "$E2E_ROOT/php.log")"
[ "$(grep -c '/softs/' "$E2E_ROOT/php.log")" = 1 ] && pass "only Yes asked for the archive" \
    || fail "requests for the update's files: $(grep -c '/softs/' "$E2E_ROOT/php.log")"
[ -e "$E2E_ROOT/play/CRVLinux.zip" ] && fail "an archive was saved" || pass "no archive in the working folder"
if [ $FAILS -ne 0 ]; then
    echo "--- Orca spoke:"; printf '%s\n' "$spoken"
    echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
    echo "--- server log:"; cat "$E2E_ROOT/php.log"
    echo "--- session log:"; tail -30 "$E2E_ROOT/session.log"
fi
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
