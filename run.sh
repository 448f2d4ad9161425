#!/usr/bin/env bash
# Installs what is missing, builds, and runs the analyser: its window when a
# display is there, otherwise the console tool on the bundled samples.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh build
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x build/bin/sectorscope ]; then
  exec build/bin/sectorscope "$@"
fi
rm -rf build/samples
build/bin/imagebuilder samples build/samples >/dev/null
status=0
build/bin/sectorscope-cli --log --dump build/samples/* || status=$?
echo "(sectorscope-cli exit status $status; reports saved beside the samples in build/samples)"
