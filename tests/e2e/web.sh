#!/usr/bin/env bash
# The game and the project's own server, end to end, under the Orca screen reader. PHP's built-in server runs
# server/ with 41 runs counted and version 1.2.0 published; the game, installed as a release that updates itself and
# pointed at the server with CRV_SERVER_URL, reports its run: the server counts 42, and the main menu says so. Before
# that, the newer version brings up the "Alert" question, which Orca reads; No (Escape) lets the game go on without
# downloading anything.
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
php -S "127.0.0.1:$PORT" -t "$SERVER/public" >"$E2E_ROOT/php.log" 2>&1 &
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
said "CRV has been run a total of 42 times on this platform!" && pass "Orca read the run count" \
    || fail "Orca never read the run count"
[ "$(cat "$SERVER/public/projects/CRVruns.txt" 2>/dev/null)" = "42" ] && pass "the server counted the run: 42" \
    || fail "the server's count file says: $(cat "$SERVER/public/projects/CRVruns.txt" 2>/dev/null)"
grep -q 'POST /projects/run.php' "$E2E_ROOT/php.log" && pass "the run was posted" || fail "no run was posted"
grep -q '/softs/' "$E2E_ROOT/php.log" && fail "No downloaded something" || pass "No downloaded nothing"
[ -e "$E2E_ROOT/play/CRVLinux.zip" ] && fail "an archive was saved" || pass "no archive in the working folder"
if [ $FAILS -ne 0 ]; then
    echo "--- Orca spoke:"; printf '%s\n' "$spoken"
    echo "--- game log:"; cat "$E2E_ROOT/play/game.log"
    echo "--- server log:"; cat "$E2E_ROOT/php.log"
    echo "--- session log:"; tail -30 "$E2E_ROOT/session.log"
fi
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
