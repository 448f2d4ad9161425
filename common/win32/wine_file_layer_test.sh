#!/usr/bin/env bash
# The file layer on real Win32 under Wine: cross-builds file_layer_check, boots a prefix in
# the build tree and runs the check in an empty folder.
#
#   wine_file_layer_test.sh CMAKE WIN32_SOURCE_DIR TOOLCHAIN_FILE WORK_DIR
#
# Exit 77 (skipped) when Wine or the MinGW-w64 compiler is missing, unless REQUIRE_PEERS is set.
set -uo pipefail

cmake_command="$1"
source_dir="$2"
toolchain="$3"
work_dir="$4"

if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null ||
    { ! command -v x86_64-w64-mingw32-g++-win32 >/dev/null &&
        ! command -v x86_64-w64-mingw32-g++ >/dev/null; }; then
    if [ -n "${REQUIRE_PEERS:-}" ]; then
        echo "FAIL: Wine or MinGW-w64 missing (REQUIRE_PEERS is set)" >&2
        exit 1
    fi
    echo "skipped: Wine or MinGW-w64 missing"
    exit 77
fi

cross_dir="$work_dir/build"
mkdir -p "$work_dir"
if [ ! -f "$cross_dir/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    "$cmake_command" -S "$source_dir" -B "$cross_dir" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        >"$work_dir/configure.log" 2>&1 ||
        { cat "$work_dir/configure.log"; echo "FAIL: cross configure"; exit 1; }
fi
"$cmake_command" --build "$cross_dir" >"$work_dir/build.log" 2>&1 ||
    { cat "$work_dir/build.log"; echo "FAIL: cross build"; exit 1; }
# shellcheck source=/dev/null
source "$cross_dir/programs.sh" # EMULATOR, CHECK

export WINEPREFIX="$work_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1
    timeout 30 wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX" "$work_dir/run"
}
trap cleanup EXIT
rm -rf "$WINEPREFIX" "$work_dir/run"
mkdir -p "$WINEPREFIX" "$work_dir/run"
timeout 180 wineboot -i >"$work_dir/wineboot.log" 2>&1 ||
    { cat "$work_dir/wineboot.log"; echo "FAIL: wineboot"; exit 1; }

cd "$work_dir/run" || exit 1
# Wine's loader now and then dies on a glibc assertion before the program starts (status 127,
# "Inconsistency detected by ld.so"); such a start is tried once more.
for attempt in 1 2; do
    $EMULATOR "$CHECK" 2>"$work_dir/check.err"
    status=$?
    [ $status -eq 127 ] && grep -q "Inconsistency detected by ld.so" "$work_dir/check.err" && continue
    break
done
[ $status -eq 0 ] || cat "$work_dir/check.err"
exit $status
