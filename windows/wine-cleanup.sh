#!/usr/bin/env bash
# Ends the Wine tests: stops the prefix's server and removes the prefix.
#
#   wine-cleanup.sh WORK_DIR
export WINEPREFIX="$1/prefix"
if command -v wineserver >/dev/null; then
    timeout 30 wineserver -k >/dev/null 2>&1
    timeout 30 wineserver -w >/dev/null 2>&1
fi
rm -rf "$WINEPREFIX"
exit 0
