#!/usr/bin/env bash
# Installs what is needed, builds, and starts the station on the bundled demo project, with
# the controller simulator serving the demo's devices over a pseudo-terminal pair.
#
#   scripts/run-demo.sh          a fresh copy of demo/ (what an earlier run changed is replaced)
#   scripts/run-demo.sh --keep   the copy as an earlier run and the configurator left it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    -h|--help) sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "Unknown option: $arg (use --keep or nothing)" >&2; exit 2 ;;
  esac
done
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
if [ "$keep" -eq 1 ] && [ -f "$work/Defaults/tags.tgn" ]; then
  echo "Keeping the demo copy in $work as it is."
  modserv="$work/Modserv.ini"
else
  [ "$keep" -eq 1 ] && echo "No demo copy to keep in $work yet: making a fresh one."
  mkdir -p "$work"
  cp -r "$root/demo/." "$work/"
  modserv="$root/demo/Modserv.ini"
fi

# The simulator serves every address whose device type (in tags.tgn, record 60 x (address - 1),
# the type on line 5 of the record's 11) is a controller, so a type changed in the configurator
# is served as that family.
nodes=$(tr -d '\r' <"$work/Defaults/tags.tgn" | awk '
  NR % 660 == 5 && $0 ~ /^[0-9]+$/ && $0 != 1 && $0 <= 19 { printf "%s%d:%d", sep, int(NR / 660) + 1, $0; sep = "," }')
if [ -z "$nodes" ]; then
  echo "No controller in $work/Defaults/tags.tgn to simulate." >&2
  exit 1
fi

sim="$work/sim"
mkdir -p "$sim"
rm -f "$sim/ready"
/usr/bin/python3 "$root/tests/peers/controller_sim.py" --dir "$sim" --preset --alarms --drift \
  --nodes "$nodes" >"$sim/sim.log" 2>&1 &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$sim/ready" ] && break; sleep 0.1; done

# The serial driver settings: the simulator's end of the pseudo-terminal pair; the port the
# configurator chose (COM:=) is kept.
# The line keeps its own line end (the configurator writes CR LF).
sed "s|^PORT:=[^\r]*|PORT:=$sim/ttyStation|" "$modserv" >"$work/Modserv.ini.new" && mv "$work/Modserv.ini.new" "$work/Modserv.ini"
export KESTOVA_MODSERV_INI="$work/Modserv.ini"

echo "Demo project: $work (simulated nodes $nodes)"
echo "Configurator on this copy: (cd \"$work\" && KESTOVA_MODSERV_INI=\"$work/Modserv.ini\" \"$root/build/configurator/kestova-config\")"
echo "Simulator control: echo \"get 2 r129 3\" | socat - UNIX-CONNECT:\"$sim/control.sock\""
cd "$work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the station under xvfb-run (an invisible X server)."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/kestova"
else
  "$root/build/kestova"
fi
