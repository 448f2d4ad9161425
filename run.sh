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
# A row per sample; the reports themselves are in the logs.
echo "sectorscope-cli --log --dump --summary on the samples in build/samples:"
../bin/sectorscope-cli --log --dump --summary -- *.fdi *.td0 *.dsk || status=$?
echo
# Exit status 0: the header's checksum is right.
if ../bin/headwarden-cli --log korvet-sample.img >/dev/null; then
  echo "headwarden-cli --log korvet-sample.img: checksum right, the disk parameters in korvet-sample.log"
else
  headwarden_status=$?
  echo "headwarden-cli --log korvet-sample.img: exit status $headwarden_status"
  [ "$headwarden_status" -gt "$status" ] && status=$headwarden_status
fi
echo
echo "Exit status $status. The reports are in build/samples/*.log, the sector data in"
echo "build/samples/*.xdi; build/bin/sectorscope-cli FILE prints a report, --help tells more."
