#!/usr/bin/env bash
# Runs a test binary and fails when its process ended before GoogleTest finished its tests
# (an exit or _Exit inside a test would otherwise pass with status 0).
for a in "$@"; do
  [[ $a == --gtest_list_tests ]] && exec "$@"
done
marker=$(mktemp -u "${TMPDIR:-/tmp}/kestova-test-running.XXXXXX")
export TEST_PREMATURE_EXIT_FILE=$marker
"$@"
rc=$?
if [[ -e $marker ]]; then
  rm -f "$marker"
  echo "FAILED: the test process ended before its tests finished (status $rc)" >&2
  exit 1
fi
exit $rc
