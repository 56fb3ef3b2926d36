#!/usr/bin/env bash
# Takes every picture of the help (docs/help/images/) again from the demo project: the station
# with the controller simulator, and the configurator, each under an invisible X server.
# Usage: scripts/help-screenshots.sh [output folder]   (default: docs/help/images)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/help/images}")
build="${KESTOVA_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" -j "${JOBS:-4}" help_pictures_station help_pictures_config
mkdir -p "$out"
export KESTOVA_HELP_PICTURES="$out"
# A fixed look: the same style and font size on every machine.
export QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/help_pictures_station"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/help_pictures_config"
du -ch "$out"/*.png | tail -1
