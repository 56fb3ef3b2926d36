#!/usr/bin/env bash
# Installs what is needed, builds, and starts the station on the bundled demo project, with
# the controller simulator serving the demo's devices over a pseudo-terminal pair.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# The station writes into its project folder (audit trail, logs): run a copy, not the repository.
work="${XDG_DATA_HOME:-$HOME/.local/share}/BRK/BRK Kestova/demo"
mkdir -p "$(dirname "$work")"
# One demo at a time: a second one would copy over the running project and its simulator.
exec 9>"$work.lock"
if ! flock -n 9; then
  echo "A demo is already running (project $work)." >&2
  echo "Close that station (or press Ctrl+C in its terminal), then start the demo again." >&2
  exit 1
fi
mkdir -p "$work"
cp -r "$root/demo/." "$work/"

sim="$work/sim"
mkdir -p "$sim"
rm -f "$sim/ready"
/usr/bin/python3 "$root/tests/peers/controller_sim.py" --dir "$sim" --preset --alarms --drift \
  --nodes 1:0,2:2,3:8,4:18,5:14 >"$sim/sim.log" 2>&1 &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$sim/ready" ] && break; sleep 0.1; done

# The serial driver settings: the simulator's end of the pseudo-terminal pair.
sed "s|^PORT:=.*|PORT:=$sim/ttyStation|" "$root/demo/Modserv.ini" >"$work/Modserv.ini" 2>/dev/null || true
export KESTOVA_MODSERV_INI="$work/Modserv.ini"

cd "$work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the station under xvfb-run (an invisible X server)."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/kestova"
else
  "$root/build/kestova"
fi
