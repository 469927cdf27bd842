#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and end-to-end tests, the check of the Debian
# package that cpack makes from the build (the label "install"), the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the tests of what runs on threads under ThreadSanitizer,
# and a short run of each fuzz target.
# Starts a virtual display for the tests of the desktop layer when there is none.
#   FUZZ_SECONDS=N   seconds per fuzz target (default 20; 0 skips fuzzing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh" --test

# The one way the tests start a display (tests/e2e/support/desktop.sh); stopped when this script ends.
source "$root/tests/e2e/support/desktop.sh"
trap desktop_stop_x EXIT
if [ -z "${DISPLAY:-}" ]; then
    desktop_start_x /dev/null
fi
# No sound card is needed: OpenAL's null output stands in for one.
export ALSOFT_DRIVERS=null
export NO_AT_BRIDGE=1   # the unit tests need no accessibility bus; the end-to-end tests start their own

echo "=== build and test"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRV_TESTS=ON -DCRV_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$jobs"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCRV_SANITIZE=ON -DCRV_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
# GTK and fontconfig keep caches for the life of the process: leaks are not checked, everything else is.
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j"$jobs" -LE "e2e|install")

echo "=== ThreadSanitizer: the sound engine, the settings file's background save, the HTTP layer on many threads"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRV_TSAN=ON -DCRV_BENCH=OFF >/dev/null
tsan_tests=(test_sound_engine test_preferences test_http test_server)
cmake --build "$root/build-tsan" -j"$jobs" --target "${tsan_tests[@]}"
# Any report ends the test program with a failure.
for t in "${tsan_tests[@]}"; do
    (cd "$root/build-tsan" && CRV_SOURCE_DIR="$root" \
        TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$root/tests/tsan.supp" "./tests/$t")
done

if [ "${FUZZ_SECONDS:-20}" != 0 ] && [ -x "$root/scripts/fuzz-short.sh" ]; then
    echo "=== fuzzing, ${FUZZ_SECONDS:-20} s per target"
    "$root/scripts/fuzz-short.sh" "$root/build-fuzz" "${FUZZ_SECONDS:-20}"
fi
echo "=== all tests passed"
