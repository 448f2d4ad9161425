#!/usr/bin/env bash
# The file layer on real Win32 under Wine: wide names, block reads, the atomic replace,
# backups, and temporaries of ended and running processes, checked in an empty folder.
#
#   wine_file_layer_test.sh DEFAULT_BUILD WORK_DIR
set -uo pipefail
source "$(dirname "$0")/wine-common.sh"
wine_start "$1" "$2"

case_name=file-layer
dir="$work_dir/file-layer"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 1
run_windows "$dir.err" "$FILE_LAYER_CHECK" >"$dir.out" || fail "exit status $? $(cat "$dir.out" "$dir.err")"
rm -rf "$dir" "$dir.out" "$dir.err"
wine_finish
