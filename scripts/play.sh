#!/usr/bin/env bash
# Installs what is missing, builds the game, makes the sound data if it is absent, and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Playing needs neither the tests nor the benchmarks (nor GoogleTest); the test command turns them on again.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRV_TESTS=OFF -DCRV_BENCH=OFF >/dev/null
# The game, and its sound data when it is absent (made by soundgen and packtool).
cmake --build "$root/build" -j"$(nproc)" --target corvanta sounds
# The game reads sounds.dat from its working folder.
cd "$root/build"
exec ./corvanta
