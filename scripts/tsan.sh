#!/usr/bin/env bash
# Builds the parts of the station that run threads of their own under ThreadSanitizer into
# build-tsan/ and runs their tests there: the RTU master and the bus (tests_platform, tests_comms),
# the file search, the history plot's loading and the mail sender. Any report fails the run.
# The test peers (controller simulator, mail server) are started by tests/support/peer_launcher.py
# outside the test processes: the sanitizer cannot follow a test that starts a process itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
jobs=${KESTOVA_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTOVA_TSAN=ON -DKESTOVA_BENCH=OFF >/dev/null
# Each binary with the tests that drive a thread. Left to the plain and ASan runs: tests that
# start a program themselves (grep, openssl, an independent reader), since the sanitizer cannot
# follow a process that forks and then starts threads, and the one that compares polling rates,
# which the sanitizer's slowness alone would fail; and the station's late-reply table, minutes of
# waiting on the simulator's delays through the same hand-over the polling tests drive. Each entry
# runs in a process of its own.
runs=(
  "tests_platform:ModbusBus*:RtuFrame*"
  "tests_comms:*-PollingTest.WritesToASilentNodeLeaveTheOthersTheirPolling:Delays/LateReplies.*"
  "tests_logging:PlotPathTest.WindowsClosed*"
  "tests_logging:SearchTest.*:PlotData*:PlotChecks*-SearchTest.HitsEqualGrep*:SearchTest.NoHit*:PlotDataTest.ChannelsAndKeysMatchAnIndependentReader"
  "tests_trends:HistoryPlot*"
  "tests_alarms:EmailSend*:EmailOutage*:AlarmMail*-EmailSendTest.StartTls*:EmailSendTest.UntrustedCertificate*"
)
targets=()
for r in "${runs[@]}"; do targets+=("${r%%:*}"); done
ninja -C "$build" -j "$jobs" "${targets[@]}"

sock=$(mktemp -u "${TMPDIR:-/tmp}/kestova-peers.XXXXXX")
/usr/bin/python3 "$root/tests/support/peer_launcher.py" "$sock" &
launcher=$!
trap 'kill $launcher 2>/dev/null; wait $launcher 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.1; done
export KESTOVA_PEER_LAUNCHER=$sock
# Qt and glib are not built with the sanitizer: what they do inside themselves (their own thread
# pool, their allocations) is not ours to judge and would only show as noise; every access the
# station's own code makes is still checked.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
export QT_QPA_PLATFORM=offscreen
cd "$build/tests"
pids=()
for i in "${!runs[@]}"; do
  bin=${runs[$i]%%:*}
  filter=${runs[$i]#*:}
  "$root/tests/support/guard-run.sh" "./$bin" --gtest_filter="$filter" >"$build/tsan-$i-$bin.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!runs[@]}"; do
  bin=${runs[$i]%%:*}
  log="$build/tsan-$i-$bin.log"
  if wait "${pids[$i]}"; then
    echo "tsan: $bin passed ($(grep -c '^\[       OK \]' "$log") tests)"
  else
    echo "tsan: $bin FAILED"; tail -n 80 "$log"; failed=1
  fi
done
exit $failed
