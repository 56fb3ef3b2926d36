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
station=("$build/tests/help_pictures_station")
# The station's pictures show the folders an operator has (/home/operator/.local/share/BRK/...):
# in a mount namespace of its own, an empty /home with a fresh home folder in it. Where that
# cannot be had (no user namespaces, or the tree lies under /home), a temporary folder serves
# and the program refuses any picture that would show it.
case "$root $build" in
  /home/*|*" /home/"*) ;;
  *)
    if unshare -rm true 2>/dev/null; then
      station=(unshare -rm sh -c 'mount -t tmpfs -o mode=0755 tmpfs /home && mkdir -m 0700 /home/operator &&
        HOME=/home/operator KESTOVA_HELP_HOME=/home/operator exec "$@"' sh "${station[@]}")
    fi ;;
esac
xvfb-run -a -s "-screen 0 1280x1024x24" "${station[@]}"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/help_pictures_config"
du -ch "$out"/*.png | tail -1
