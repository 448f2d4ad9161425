# Sourced by the Wine test scripts: what they need, the shared headless prefix, and how one
# Windows program is started there.
#
#   wine_start DEFAULT_BUILD WORK_DIR   after sourcing: checks the tools (exit 77, skipped, when
#                                       one is missing, unless REQUIRE_PEERS is set), sets the
#                                       prefix, and reads where the programs are
# shellcheck shell=bash

wine_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

wine_require_tools() {
    local missing=() tool
    for tool in wine wineboot wineserver timeout python3 cmp diff; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    if ! command -v x86_64-w64-mingw32-g++-win32 >/dev/null &&
        ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
        missing+=(x86_64-w64-mingw32-g++)
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ -n "${REQUIRE_PEERS:-}" ]; then
        echo "FAIL: missing ${missing[*]} (REQUIRE_PEERS is set)" >&2
        exit 1
    fi
    echo "skipped: missing ${missing[*]}"
    exit 77
}

# Null graphics driver, no Mono or Gecko, UTF-8 file names; the build can be given by
# WINDOWS_BUILD (CI builds it once with scripts/build-windows.sh).
wine_environment() { # DEFAULT_BUILD WORK_DIR
    windows_build="${WINDOWS_BUILD:-$1}"
    work_dir="$2"
    export WINEPREFIX="$work_dir/prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export LC_ALL=C.UTF-8
}

wine_start() { # DEFAULT_BUILD WORK_DIR
    wine_require_tools
    wine_environment "$1" "$2"
    if [ ! -f "$windows_build/wine-programs.sh" ] || [ ! -d "$WINEPREFIX" ]; then
        echo "FAIL: the Wine set-up (test Wine_setup) has not run"
        exit 1
    fi
    # shellcheck source=/dev/null
    source "$windows_build/wine-programs.sh"
}

# Wine's loader now and then dies on a glibc assertion before the program starts (status 127,
# "Inconsistency detected by ld.so"); such a start is tried once more.
run_windows() { # ERROR_LOG PROGRAM ARGS...
    local log="$1" status=0 attempt
    shift
    for attempt in 1 2; do
        "$wine_dir/wine-run.sh" "$@" 2>"$log"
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
case_name=""
fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

wine_finish() {
    if [ $failures -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "all cases passed"
    exit 0
}

# The stand-in companion, up once it has written READY; its texts go to TEXTS when closed.
standin_pid=""
start_standin() { # MODE TEXTS READY
    run_windows standin.log "$STANDIN" "$1" "$2" "$3" &
    standin_pid=$!
    local waited=0
    while [ ! -f "$3" ] && [ $waited -lt 600 ] && kill -0 "$standin_pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ ! -f "$3" ]; then
        fail "the stand-in did not come up"
        cat standin.log
        kill "$standin_pid" 2>/dev/null
        wait "$standin_pid"
        standin_pid=""
        return 1
    fi
}

stop_standin() {
    run_windows close.log "$PROBE" close || fail "could not close the stand-in"
    wait "$standin_pid" || fail "stand-in exit status $?"
    standin_pid=""
}
