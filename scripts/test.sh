#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
# Whole-program tests need a display: a private X server for the run, with room for the many
# short-lived clients (stations, xwininfo, xprop) that parallel tests open on it at once.
# The test that compares polling rates runs alone afterwards: beside a full machine it would
# measure the other tests' load, not the bus.
alone='^PollingTest\.WritesToASilentNodeLeaveTheOthersTheirPolling$'
xvfb-run -a -s "-screen 0 1280x1024x24 -maxclients 1024" ctest --output-on-failure --no-tests=error -j "$(nproc)" -E "$alone"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -R "$alone"
# The same suite and the fuzz targets under the sanitizers, in build-asan/.
"$root/scripts/sanitize.sh"
# The threaded parts' tests under ThreadSanitizer, in build-tsan/.
"$root/scripts/tsan.sh"
