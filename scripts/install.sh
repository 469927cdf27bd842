#!/usr/bin/env bash
# Installs the game system-wide, as a Debian package: installs the Debian packages that building needs and that are
# missing, builds the game, its updater and its sound data, makes the package (cpack) and installs it with apt, as
# root or through sudo. "apt remove corvanta" takes it away again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target corvanta crv-updater sounds
rm -rf "$root/build/package"
(cd "$root/build" && cpack -G DEB -B "$root/build/package")
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get install -y "$root"/build/package/corvanta_*.deb
