#!/usr/bin/env bash
# Installs what is missing, builds, and runs the analyser: its window when a
# display is there, otherwise the console tool on the bundled samples.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh programs
# The programs only: the tests, benchmarks and Windows build are ./test.sh's.
scripts/build.sh build -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -- programs
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x build/bin/sectorscope ]; then
  exec build/bin/sectorscope "$@"
fi
rm -rf build/samples
build/bin/imagebuilder samples build/samples >/dev/null
cd build/samples
status=0
../bin/sectorscope-cli --log --dump *.fdi *.td0 *.dsk || status=$?
echo
../bin/headwarden-cli --diskdef korvet-sample.img || status=$?
echo
echo "(exit status $status; logs and dumps saved beside the samples in build/samples)"
