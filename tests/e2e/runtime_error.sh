#!/usr/bin/env bash
# Under the Orca screen reader: a processor fault in the running game brings up the runtime-error box, which Orca
# reads with the module, the line and what went wrong (the game that faulted has left the accessibility bus, so
# Orca is not held up by questions that it would never answer). No leaves the clipboard as it was; Yes puts
# exactly those details on it, and they are still there once the game has ended, until another program copies
# something. Either way the game ends with a failure status. The faults: a write through a null pointer on a thread
# of the game's own (answered No), and one on the main thread (answered Yes), both at known statements of the game
# module progtools.
# usage: runtime_error.sh CORVANTA_BINARY BUILD_DIR
source "$(dirname "$0")/support/lib.sh"
FAULTY=$(realpath "$2")/corvanta_e2e_fault
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
fresh_home
OUT=$E2E_ROOT/orca
RESULTS=$E2E_ROOT/results
mkdir -p "$RESULTS"
drill_line() { grep -n "// drill: $1\$" "$SOURCE/src/progtools/fault_drill.cpp" | cut -d: -f1; }

cat >"$E2E_ROOT/inside.sh" <<'INSIDE'
cd "$E2E_ROOT" || exit 1
reports() { grep -a -c "SPEECH OUTPUT: 'A runtime error occured." "$OUTDIR/orca-debug.log"; }
clipboard() { xclip -selection clipboard -o 2>/dev/null; }
# Waits until the command succeeds (a hang guard of 10 s only).
until_true() { for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done; return 1; }
# The processes of the program still there, by what they are: the game or its report, or the clipboard's keeper.
left() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$FAULTY" ] && cat "$p/comm"
    done | sort | uniq -c | sed 's/^ *//' | tr '\n' ' '
}
# One fault: the game runs until it faults, the box comes, Orca reads it, the player answers with the keys given.
fault() {
    local kind=$1 keys=$2 name=$3 before box
    before=$(reports)
    CRV_TEST_FAULT=$kind "$FAULTY" >"$RESULTS/$name.log" 2>&1 & game=$!
    for _ in $(seq 300); do
        box=$(xdotool search --onlyvisible --name '^Vexo Runtime Error$' 2>/dev/null | head -n1)
        [ -n "$box" ] && break
        kill -0 $game 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$box" ] && echo "$name: box up" >>"$RESULTS/steps"
    # The player hears the box before answering it (the wait is a hang guard only).
    for _ in $(seq 200); do [ "$(reports)" -gt "$before" ] && break; sleep 0.1; done
    # Meanwhile the screen reader sees the report's box and not the game that faulted, which cannot answer it.
    echo "$game $(pgrep -P $game | head -n1)" >"$RESULTS/$name.pids"
    $PY -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None:
        print(app.get_process_id())' >"$RESULTS/$name.apps" 2>&1
    xdotool key --clearmodifiers $keys
    until_true eval '! kill -0 $game 2>/dev/null' \
        || { echo "$name: still running" >>"$RESULTS/steps"; kill -9 $game; }
    wait $game
    echo $? >"$RESULTS/$name.exit"
    # The game waited for its report, and the report for the keeper to own the clipboard: all is settled now,
    # but for the window system, which takes down the windows of a program that has gone in its own time.
    clipboard >"$RESULTS/$name.clipboard"
    left >"$RESULTS/$name.left"
    until_true eval '[ -z "$(windows_left)" ]'
    windows_left | wc -l >"$RESULTS/$name.windows"
}
windows_left() { xdotool search --onlyvisible --name '^(Vexo Runtime Error|Corvanta 1\.1\.1\.488, 125)$' 2>/dev/null; }
printf 'before the fault' | xclip -selection clipboard
fault thread "alt+n" no
fault null-write Return yes
# Another program copies something: the keeper lets the clipboard go and ends.
printf 'copied later' | xclip -selection clipboard
until_true eval '[ -z "$(left)" ]'
left >"$RESULTS/later.left"
clipboard >"$RESULTS/later.clipboard"
INSIDE
export FAULTY RESULTS E2E_ROOT PY
cd "$E2E_ROOT" && WM=openbox bash "$E2E_DIR/orca-session.sh" "$OUT" bash "$E2E_ROOT/inside.sh" \
    >"$E2E_ROOT/session.log" 2>&1

# Orca's speech, whole (a line of speech may run over several lines of the log).
spoken=$($PY - "$OUT/orca-debug.log" <<'PYTHON'
import re, sys
log = open(sys.argv[1], encoding="utf-8", errors="replace").read()
for text in re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{", log, re.S):
    print(re.sub(r"\n +", "\n", text).replace("\n", "|"))
PYTHON
)
details() { printf 'File: progtools\nLine: %s\n\nInvalid memory access' "$(drill_line "$1")"; }
box_speech() { printf 'A runtime error occured.\n%s\nWould you like To copy this To the clipboard?' "$(details "$1")" \
    | tr '\n' '|'; }

for run in "no thread" "yes null-write"; do
    set -- $run
    name=$1 kind=$2
    grep -qx "$name: box up" "$RESULTS/steps" 2>/dev/null && pass "$name: the box came up" \
        || fail "$name: no box came up: $(cat "$RESULTS/$name.log" 2>/dev/null)"
    got=$(printf '%s\n' "$spoken" | grep -c -x -F "$(box_speech "$kind")")
    [ "$got" -eq 1 ] && pass "$name: Orca read the box: $(box_speech "$kind")" \
        || fail "$name: Orca read the box $got times, wanted once: $(box_speech "$kind")"
    code=$(cat "$RESULTS/$name.exit" 2>/dev/null)
    [ "$code" = 139 ] && pass "$name: the game ended with 128 + SIGSEGV" || fail "$name: exit status $code"
    [ "$(cat "$RESULTS/$name.windows" 2>/dev/null)" = 0 ] && pass "$name: neither the box nor the game is left" \
        || fail "$name: windows left: $(cat "$RESULTS/$name.windows" 2>/dev/null)"
    ! grep -qx "$name: still running" "$RESULTS/steps" || fail "$name: the game was still running after the answer"
    read -r game report <"$RESULTS/$name.pids"
    apps=$(tr '\n' ' ' <"$RESULTS/$name.apps")
    if [ -n "${report:-}" ] && grep -qx "$report" "$RESULTS/$name.apps" && ! grep -qx "$game" "$RESULTS/$name.apps"
    then
        pass "$name: the screen reader saw the report's box, and the game that faulted had left"
    else
        fail "$name: applications seen by the screen reader: $apps; game $game, report ${report:-none}"
    fi
done

# No: untouched, and nothing of the program is left.
[ "$(cat "$RESULTS/no.clipboard")" = "before the fault" ] && pass "no: the clipboard is as it was" \
    || fail "no: the clipboard holds: $(cat "$RESULTS/no.clipboard")"
[ -z "$(cat "$RESULTS/no.left")" ] && pass "no: no process of the program is left" \
    || fail "no: processes left: $(cat "$RESULTS/no.left")"
# Yes: exactly the details, held by the keeper alone after the game has gone.
[ "$(cat "$RESULTS/yes.clipboard")" = "$(details null-write)" ] \
    && pass "yes: the clipboard holds exactly the details: $(tr '\n' '|' <"$RESULTS/yes.clipboard")" \
    || fail "yes: the clipboard holds: $(tr '\n' '|' <"$RESULTS/yes.clipboard")"
[ "$(cat "$RESULTS/yes.left")" = "1 crv-clipboard " ] && pass "yes: only the clipboard's keeper is left" \
    || fail "yes: processes left: $(cat "$RESULTS/yes.left")"
[ "$(cat "$RESULTS/later.clipboard")" = "copied later" ] && [ -z "$(cat "$RESULTS/later.left")" ] \
    && pass "another program's copy replaces the details, and the keeper ends" \
    || fail "after another copy: clipboard $(cat "$RESULTS/later.clipboard"), processes $(cat "$RESULTS/later.left")"

[ $FAILS -eq 0 ] || { echo "--- Orca spoke:"; printf '%s\n' "$spoken"; echo "--- the game said:";
    cat "$RESULTS"/*.log; cat "$RESULTS/steps"; }
[ -n "${KEEP:-}" ] || rm -rf "$E2E_ROOT"
finish
