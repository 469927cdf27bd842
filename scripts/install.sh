#!/usr/bin/env bash
# Installs the game system-wide, as a Debian package: installs the Debian packages that building needs and that are
# missing, builds the game, its updater and its sound data (in build-package/), makes the package (cpack) and
# installs it with apt, as root or through sudo. "apt remove corvanta" takes it away again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# A build folder of its own, without the tests and benchmarks (cpack builds everything a folder holds).
build=$root/build-package
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRV_TESTS=OFF -DCRV_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package")
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get install -y "$build"/package/corvanta_*.deb
