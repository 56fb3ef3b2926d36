#!/usr/bin/env bash
# Builds the station, its tests and the fuzz targets under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them: the whole test suite, then every
# fuzz target for a bounded run. Any sanitizer report stops its program and fails the run.
# Longer fuzzing by hand: build-asan/fuzz/fuzz_<name> -max_total_time=600 build-asan/fuzz/corpus/<name> build-asan/fuzz/seeds/<name>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
jobs=${KESTOVA_JOBS:-$(nproc)}
# clang gives libFuzzer; without it the fuzz targets use their own mutation driver.
compiler=()
command -v clang++ >/dev/null && compiler=(-DCMAKE_CXX_COMPILER=clang++)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler[@]}" \
  -DKESTOVA_SANITIZE=ON -DKESTOVA_FUZZ=ON -DKESTOVA_BENCH=OFF >/dev/null
ninja -C "$build" -j "$jobs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Leaks inside the system's own libraries (not the station's code) are listed there, each with its evidence.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
cd "$build"
# The polling-rate comparison alone afterwards, as in scripts/test.sh.
alone='^PollingTest\.WritesToASilentNodeLeaveTheOthersTheirPolling$'
xvfb-run -a -s "-screen 0 1280x1024x24 -maxclients 1024" ctest --output-on-failure --no-tests=error -j "$jobs" -E "$alone"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -R "$alone"
