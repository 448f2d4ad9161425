#!/usr/bin/env bash
# The companion transfer on real Win32 under Wine: cross-builds the probe and the stand-in
# companion, boots a headless prefix in the build tree, and checks what arrives in each case.
#
#   wine_companion_test.sh CMAKE WIN32_SOURCE_DIR WORK_DIR
#
# Exit 77 (skipped) when Wine or the MinGW-w64 compiler is missing, unless REQUIRE_PEERS is set.
set -uo pipefail

cmake_command="$1"
source_dir="$2"
work_dir="$3"

missing=()
for tool in wine wineboot wineserver timeout sed paste diff grep; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ! command -v x86_64-w64-mingw32-g++-win32 >/dev/null &&
    ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
    missing+=(x86_64-w64-mingw32-g++)
fi
if [ ${#missing[@]} -gt 0 ]; then
    if [ -n "${REQUIRE_PEERS:-}" ]; then
        echo "FAIL: missing ${missing[*]} (REQUIRE_PEERS is set)" >&2
        exit 1
    fi
    echo "skipped: missing ${missing[*]}"
    exit 77
fi

cross_dir="$work_dir/build"
mkdir -p "$work_dir"
if [ ! -f "$cross_dir/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    "$cmake_command" -S "$source_dir" -B "$cross_dir" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/mingw-w64-x86_64.cmake" >"$work_dir/configure.log" 2>&1 ||
        { cat "$work_dir/configure.log"; echo "FAIL: cross configure"; exit 1; }
fi
"$cmake_command" --build "$cross_dir" >"$work_dir/build.log" 2>&1 ||
    { cat "$work_dir/build.log"; echo "FAIL: cross build"; exit 1; }
# shellcheck source=/dev/null
source "$cross_dir/programs.sh" # EMULATOR, STANDIN, PROBE

export WINEPREFIX="$work_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
standin_pid=""

cleanup() {
    [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null
    timeout 30 wineserver -k >/dev/null 2>&1
    timeout 30 wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# The null graphics driver must be in place before the prefix boots.
cat >"$WINEPREFIX/user.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Wine\\Drivers]
"Graphics"="null"
REG
if ! timeout 180 wineboot -i >"$work_dir/wineboot.log" 2>&1; then
    cat "$work_dir/wineboot.log"
    echo "FAIL: wineboot"
    exit 1
fi

# Wine's loader now and then dies on a glibc assertion before the program starts (status 127,
# "Inconsistency detected by ld.so"); such a start is tried once more.
run_windows() { # ERROR_LOG PROGRAM ARGS...
    local log="$1" status=0 attempt
    shift
    for attempt in 1 2; do
        $EMULATOR "$@" 2>"$log"
        status=$?
        if [ $status -eq 127 ] && grep -q "Inconsistency detected by ld.so" "$log"; then
            echo "($(basename "$1") did not start under Wine, attempt $attempt)"
            continue
        fi
        break
    done
    return $status
}

failures=0
fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

expected_texts() { # $1: the field that refused, if any
    local field
    for field in A1=0002 A2=0020 A3=C0F0 A4=007F A5=018B A6=00 A7=0F A8=04 A9=0028 \
        B1=0050 B2=000A B3=01 B4=03; do
        if [ "${field%%=*}" = "${1:-}" ]; then echo "${field%%=*}="; else echo "$field"; fi
    done
}

untouched_texts() {
    local field
    for field in A1 A2 A3 A4 A5 A6 A7 A8 A9 B1 B2 B3 B4; do echo "$field="; done
}

# run_case NAME MODE|none EXPECTED_PROBE_OUTPUT EXPECTED_TEXTS
run_case() {
    case_name="$1"
    local mode="$2" want_probe="$3" want_texts="$4"
    local dir="$work_dir/case-$case_name"
    rm -rf "$dir"
    mkdir -p "$dir"
    cd "$dir" || exit 1

    if [ "$mode" != none ]; then
        run_windows standin.log "$STANDIN" "$mode" texts.txt ready &
        standin_pid=$!
        local waited=0
        while [ ! -f ready ] && [ $waited -lt 300 ] && kill -0 "$standin_pid" 2>/dev/null; do
            sleep 0.1
            waited=$((waited + 1))
        done
        if [ ! -f ready ]; then
            fail "the stand-in did not come up"
            cat standin.log
            timeout 30 wineserver -k >/dev/null 2>&1
            wait "$standin_pid"
            standin_pid=""
            return
        fi
    fi

    run_windows probe.log "$PROBE" transfer >probe.txt || fail "probe exit status $?"
    local got_probe
    got_probe="$(tr -d '\r' <probe.txt)"
    [ "$got_probe" = "$want_probe" ] ||
        fail "probe said: $(echo "$got_probe" | paste -sd' ') ; expected: $(echo "$want_probe" | paste -sd' ')"

    if [ "$mode" != none ]; then
        run_windows close.log "$PROBE" close || fail "could not close the stand-in"
        wait "$standin_pid" || fail "stand-in exit status $?"
        standin_pid=""
        local got_texts
        got_texts="$(tr -d '\r' <texts.txt 2>/dev/null)"
        if [ "$got_texts" != "$want_texts" ]; then
            fail "fields hold:"
            diff <(echo "$want_texts") <(echo "$got_texts")
        fi
    fi
    echo "case $case_name: checked"
}

found=$'main 1\nfound 1'
run_case transfer normal "$found"$'\noutcome Transferred' "$(expected_texts)"
run_case not-running none $'main 0\nfound 0\noutcome CompanionNotFound' ""
run_case owned-main owned $'main 0\nfound 0\noutcome CompanionNotFound' "$(untouched_texts)"
run_case structure-differs differ $'main 1\nfound 0\noutcome CompanionNotFound' "$(untouched_texts)"
run_case field-refuses refuse "$found"$'\noutcome Failed' "$(expected_texts A3)"
run_case last-form-wins twice "$found"$'\noutcome Transferred' \
    "$(expected_texts; untouched_texts | sed 's/^/upper /')"

cd "$work_dir" || exit 1
if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all Wine cases passed"
