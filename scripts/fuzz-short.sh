#!/usr/bin/env bash
# Builds every fuzz target (fuzz/fuzz_*.cpp) and runs each one for a short while; stops at the first crash, memory
# error or undefined behaviour, and then fails.
#   scripts/fuzz-short.sh [BUILD_DIR] [SECONDS]      defaults: build-fuzz in the source folder, 30 s per target
# Needs clang with libFuzzer (scripts/install-deps.sh --test). The corpus grows in BUILD_DIR/fuzz-corpus/NAME
# from run to run; fuzz/corpus/NAME, the seeds kept in the repository, is read too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-30}
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [BUILD_DIR] [SECONDS]" >&2; exit 2 ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCRV_FUZZ=ON -DCRV_BENCH=OFF >/dev/null
fi

names=()
for src in "$root"/fuzz/fuzz_*.cpp; do
    [ -e "$src" ] || continue
    names+=("$(basename "$src" .cpp)")
done
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target "${names[@]}"

# Leaks inside the Debian libraries are not ours to find (fuzz/lsan.supp says which and why).
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Undefined behaviour ends the run as a crash does, with its input saved (the targets are built not to go on past
# it; halt_on_error holds for any check that could still go on), and says where it happened.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
for name in "${names[@]}"; do
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    extra=()
    [ -d "$root/fuzz/corpus/$name" ] && extra+=("$root/fuzz/corpus/$name")
    bin="$build/fuzz/$name"
    [ -x "$bin" ] || bin="$build/$name"
    echo "=== $name for $seconds s"
    # Crash reproducers land in BUILD_DIR.
    (cd "$build" && "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$corpus" "${extra[@]}")
done
echo "=== fuzzing found nothing"
