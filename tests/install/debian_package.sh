#!/usr/bin/env bash
# The Debian package, as a player's system gets it: cpack makes it from the build, it is unpacked into a temporary
# root, and there the game, its updater, its sound data, desktop entry, AppStream metainfo and icon must be where
# Linux programs keep them and pass the desktop's own validators; its dependencies must name the package of every
# library the programs link; and the game, started from its desktop entry by a launcher in another folder, must
# find its sound data in the installation's share/corvanta.
# usage: debian_package.sh BUILD_DIR
source "$(dirname "$0")/../e2e/support/lib.sh"
BUILD=$(realpath "$1")
[ -f "$BUILD/sounds.dat" ] || { echo "FAIL: no sounds.dat in $BUILD: build the project first" >&2; exit 1; }
fresh_home
ROOT=$E2E_ROOT/root

# The package, made from what the build installs (nothing is built again).
if ! (cd "$BUILD" && cpack -G DEB -B "$E2E_ROOT/package" >"$E2E_ROOT/cpack.log" 2>&1); then
    cat "$E2E_ROOT/cpack.log" >&2
    echo "FAIL: cpack could not make the package" >&2
    exit 1
fi
debs=("$E2E_ROOT"/package/corvanta_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no corvanta_*.deb from cpack" >&2; exit 1; }
DEB=${debs[0]}
pass "cpack made $(basename "$DEB")"
dpkg-deb -x "$DEB" "$ROOT"
depends=$(dpkg-deb -f "$DEB" Depends)

# Where everything belongs.
for program in usr/bin/corvanta usr/bin/crv-updater; do
    [ -x "$ROOT/$program" ] && pass "/$program" || fail "no program /$program"
done
cmp -s "$ROOT/usr/share/corvanta/sounds.dat" "$BUILD/sounds.dat" && pass "/usr/share/corvanta/sounds.dat is the build's" \
    || fail "/usr/share/corvanta/sounds.dat is missing or not the build's"
DESKTOP=$ROOT/usr/share/applications/org.corvanta.Corvanta.desktop
METAINFO=$ROOT/usr/share/metainfo/org.corvanta.Corvanta.metainfo.xml
ICON=$ROOT/usr/share/icons/hicolor/scalable/apps/corvanta.svg
for f in "$DESKTOP" "$METAINFO" "$ICON"; do
    [ -f "$f" ] && pass "${f#"$ROOT"}" || fail "no ${f#"$ROOT"}"
done
# The developers' tools stay in the build; the marker of a release folder would let the game replace a system
# installation that the system's package manager owns.
for extra in packtool soundgen crv-sign crv-installation.txt; do
    found=$(find "$ROOT" -name "$extra")
    [ -z "$found" ] && pass "no $extra" || fail "the package holds $found"
done

# The desktop's validators, and what the two files name.
out=$(desktop-file-validate "$DESKTOP" 2>&1) && [ -z "$out" ] && pass "desktop-file-validate accepts the entry" \
    || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$METAINFO" 2>&1) && pass "appstreamcli validate accepts the metainfo" \
    || fail "appstreamcli validate: $out"
entry() { sed -n "s/^$1=//p" "$DESKTOP" | head -n1; }
grep -qx "Game" < <(entry Categories | tr ';' '\n') && pass "category Game" || fail "Categories=$(entry Categories)"
grep -qix "accessibility" < <(entry Keywords | tr ';' '\n') && pass "keyword accessibility" \
    || fail "Keywords=$(entry Keywords)"
[ "$(entry Icon)" = "$(basename "$ICON" .svg)" ] && pass "the entry's icon is installed" \
    || fail "Icon=$(entry Icon), installed: $(basename "$ICON")"
grep -q "<launchable type=\"desktop-id\">$(basename "$DESKTOP")</launchable>" "$METAINFO" \
    && pass "the metainfo launches the installed entry" || fail "the metainfo's launchable is not $(basename "$DESKTOP")"
read -r -a launch < <(entry Exec | sed 's/ *%[fFuUdDnNickvm]//g')
[ -x "$ROOT/usr/bin/${launch[0]}" ] && pass "Exec names /usr/bin/${launch[0]}" || fail "Exec=$(entry Exec)"

# Every library the programs link comes with a package that the package depends on.
package_of() {   # the package that holds the library file $1 (merged /usr: under either name)
    local p owner
    [ -n "$1" ] || return 1
    for p in "$1" "${1#/usr}" "/usr$1" "$(realpath "$1")"; do
        owner=$(dpkg -S "$p" 2>/dev/null | head -n1 | cut -d: -f1)
        [ -n "$owner" ] && { echo "$owner"; return 0; }
    done
    return 1
}
for program in "$ROOT"/usr/bin/*; do
    libraries=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
    [ -n "$libraries" ] || fail "objdump found no library that $(basename "$program") links"
    for library in $libraries; do
        path=$(ldd "$program" | awk -v l="$library" '$1 == l { print $3 }')
        package=$(package_of "$path") || { fail "$(basename "$program"): no package holds $library ($path)"; continue; }
        if sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -qxF "$package"; then
            pass "$(basename "$program") links $library: depends on $package"
        else
            fail "$(basename "$program") links $library of $package, which Depends does not name: $depends"
        fi
    done
done

# The installed game, started as a desktop starts it: a launcher (gtk-launch) finds the entry by its id among the
# system's applications, here the unpacked root's, and runs its command from a folder without sound data. The game
# must open the installed sound data (the file stays open while the game runs) and come up to its window, with no
# box saying that data is missing (that box would come before the window).
mkdir -p "$E2E_ROOT/elsewhere"
start_installed() {
    cd "$E2E_ROOT/elsewhere" || exit 1
    local game="" fd
    XDG_DATA_DIRS="$ROOT/usr/share" PATH="$ROOT/usr/bin:$PATH" CRV_SERVER_URL= \
        gtk-launch "$(basename "$DESKTOP" .desktop)" >"$E2E_ROOT/launch.log" 2>&1 || return 0
    for _ in $(seq 150); do
        if [ -z "$game" ]; then
            for exe in /proc/[0-9]*/exe; do
                [ "$(readlink "$exe" 2>/dev/null)" = "$ROOT/usr/bin/corvanta" ] && { game=${exe%/exe}; game=${game#/proc/}; break; }
            done
        fi
        if [ -n "$game" ]; then
            readlink "/proc/$game/cwd" >"$E2E_ROOT/cwd.txt" 2>/dev/null
            for fd in /proc/$game/fd/*; do
                [ "$(readlink "$fd")" = "$ROOT/usr/share/corvanta/sounds.dat" ] && { echo opened >"$E2E_ROOT/data.txt"; break 2; }
            done
        fi
        sleep 0.1
    done
    [ -n "$game" ] && echo "$game" >"$E2E_ROOT/pid.txt"
    wait_window "$gameWindowTitle" >/dev/null && echo shown >"$E2E_ROOT/window.txt"
    xdotool search --name '^Error$' >"$E2E_ROOT/error_boxes.txt" 2>/dev/null
    if [ -n "$game" ]; then
        kill "$game" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    fi
    return 0
}
gameWindowTitle="Corvanta 1.1.1.488, 125"
export -f start_installed wait_window; export ROOT E2E_ROOT DESKTOP gameWindowTitle
in_desktop bash -c start_installed
[ -f "$E2E_ROOT/pid.txt" ] && pass "gtk-launch started /usr/bin/corvanta from the entry" \
    || fail "gtk-launch did not start /usr/bin/corvanta: $(cat "$E2E_ROOT/launch.log")"
[ "$(cat "$E2E_ROOT/cwd.txt" 2>/dev/null)" = "$E2E_ROOT/elsewhere" ] && pass "in a folder without sound data" \
    || fail "the game ran in $(cat "$E2E_ROOT/cwd.txt" 2>/dev/null), not in $E2E_ROOT/elsewhere"
[ -f "$E2E_ROOT/data.txt" ] && pass "the installed game opened /usr/share/corvanta/sounds.dat" \
    || fail "the installed game never opened $ROOT/usr/share/corvanta/sounds.dat: $(cat "$E2E_ROOT/launch.log")"
[ -f "$E2E_ROOT/window.txt" ] && pass "its window came up" || fail "no window titled $gameWindowTitle"
[ ! -s "$E2E_ROOT/error_boxes.txt" ] && pass "no error box" || fail "an error box came up"
rm -rf "$E2E_ROOT"
finish
