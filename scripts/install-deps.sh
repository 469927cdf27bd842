#!/usr/bin/env bash
# Installs the Debian packages that Corvanta needs and that are missing.
#   scripts/install-deps.sh          what building, playing and making the Debian package need
#   scripts/install-deps.sh --test   also what the tests need (virtual display, screen reader, fuzzing)
# Runs apt-get as root, or through sudo.
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config libgtk-3-dev libopenal-dev libopenal1 libvorbis-dev libogg-dev
            libcurl4-openssl-dev ca-certificates libsodium-dev zlib1g-dev libspeechd-dev speech-dispatcher libdw-dev
            libx11-dev dpkg-dev)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev xvfb x11-utils xdotool dbus dbus-daemon dbus-x11 libglib2.0-bin at-spi2-core orca
           python3 python3-pyatspi python3-gi openbox sox clang libclang-rt-14-dev xclip
           php8.2-cli php8.2-sqlite3 openssl desktop-file-utils appstream libgtk-3-bin)

want=("${build_pkgs[@]}")
if [ "${1:-}" = "--test" ]; then want+=("${test_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
