#!/usr/bin/env bash
# The console tools on Windows (under Wine) against the same tools on Linux: for each case the
# same standard output, standard error, exit status and files written.
#
#   wine_console_test.sh DEFAULT_BUILD WORK_DIR SECTORSCOPE_CLI HEADWARDEN_CLI IMAGEBUILDER
set -uo pipefail
source "$(dirname "$0")/wine-common.sh"
wine_start "$1" "$2"
linux_sectorscope="$3"
linux_headwarden="$4"
imagebuilder="$5"

dir="$work_dir/console"
rm -rf "$dir"
mkdir -p "$dir/inputs"
cd "$dir/inputs" || exit 1
"$imagebuilder" samples . >/dev/null
cp fdi-sample.fdi "Диск.fdi"
cp korvet-sample.img "Диск.img"
cp fdi-sample.fdi blocked.fdi
cp korvet-sample.img blocked.img
mkdir blocked.log
"$imagebuilder" raw unknown.bin text="NOT AN IMAGE" size=34 >/dev/null
"$imagebuilder" raw small.fdi text=FDI size=20 >/dev/null
"$imagebuilder" korvet bad.img checksum=wrong >/dev/null
mkdir sub
cp td-plain.td0 td-compressed.td0 sub/
cd "$dir" || exit 1

# What a folder holds after a run: every file with its checksum.
contents() {
    (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum)
}

# run_case NAME sectorscope|headwarden STATUS ARGS...
run_case() {
    local name="$1" program="$2" status="$3"
    shift 3
    linux_args=("$@")
    windows_args=("$@")
    compare_runs "$name" "$program" "$status"
}

# As cmd.exe starts the program: the arguments as typed, wildcards and all. LINUX_ARGS are the
# same with the wildcards expanded as the Linux shell would.
#   run_cmd_case NAME sectorscope|headwarden STATUS WINDOWS_ARGS... -- LINUX_ARGS...
run_cmd_case() {
    local name="$1" program="$2" status="$3"
    shift 3
    windows_args=()
    while [ "$1" != -- ]; do
        windows_args+=("$1")
        shift
    done
    shift
    linux_args=("$@")
    compare_runs "$name" "$program" "$status" cmd
}

# compare_runs NAME sectorscope|headwarden STATUS [cmd]: with linux_args and windows_args.
compare_runs() {
    case_name="$1"
    local program="$2" want_status="$3" through="${4:-}" linux_cli windows_cli side
    if [ "$program" = sectorscope ]; then
        linux_cli="$linux_sectorscope"
        windows_cli="$SECTORSCOPE_CLI_EXE"
    else
        linux_cli="$linux_headwarden"
        windows_cli="$HEADWARDEN_CLI_EXE"
    fi
    for side in linux windows; do
        rm -rf "$side" "$side".*
        cp -r inputs "$side"
    done
    if [ -n "$through" ]; then
        windows_cli="Z:${windows_cli//\//\\}"
        windows_args=(/c "$windows_cli" "${windows_args[@]}")
        windows_cli=cmd
    fi
    (cd linux && "$linux_cli" "${linux_args[@]}" >../linux.out 2>../linux.err)
    local linux_status=$?
    (cd windows && run_windows ../windows.err "$windows_cli" "${windows_args[@]}" >../windows.out)
    local windows_status=$?
    [ $linux_status -eq "$want_status" ] || fail "Linux exit status $linux_status, not $want_status"
    [ $windows_status -eq $linux_status ] ||
        fail "exit status $windows_status on Windows, $linux_status on Linux"
    cmp -s linux.out windows.out || { fail "standard output differs"; diff linux.out windows.out | head -20; }
    cmp -s linux.err windows.err || { fail "standard error differs"; diff linux.err windows.err | head -20; }
    [ "$(contents linux)" = "$(contents windows)" ] ||
        { fail "files written differ"; diff <(contents linux) <(contents windows); }
    echo "case $case_name: checked"
}

run_case "analyses, dumps and logs" sectorscope 0 \
    -l -d fdi-sample.fdi td-compressed.td0 cpc-extended.dsk cpc-sample.dsk td-plain.td0
run_case "a Cyrillic name" sectorscope 0 --log "Диск.fdi"
run_case "unknown format: stopped" sectorscope 1 unknown.bin
run_case "missing and small files: ignored" sectorscope 1 missing.fdi small.fdi
run_case "a log that cannot be written: file error" sectorscope 2 -l blocked.fdi
run_case "a folder walked, as a summary" sectorscope 1 -r --summary .
run_case "JSON lines, logged" sectorscope 1 --json -l fdi-sample.fdi "Диск.fdi" unknown.bin
run_case "unknown option: usage" sectorscope 64 -x fdi-sample.fdi
run_case "no file: usage" sectorscope 64 -l
run_case "version" sectorscope 0 --version
run_case "converted, a walk mirrored under --out" sectorscope 3 --convert img -r sub --out out
run_case "converted beside, a Cyrillic name; a loss and an ignored file" sectorscope 1 \
    --convert edsk --json "Диск.fdi" small.fdi
run_cmd_case "wildcards in cmd: byte order, a folder part, no match" sectorscope 1 \
    --summary '*.fdi' 'sub/td-?????.td0' '*.zzz' -- \
    --summary blocked.fdi fdi-sample.fdi small.fdi "Диск.fdi" sub/td-plain.td0 '*.zzz'
run_cmd_case "wildcards in cmd: letter case ignored" headwarden 1 \
    '*.IMG' -- bad.img blocked.img korvet-sample.img "Диск.img"
run_case "header and diskdef" headwarden 0 --diskdef korvet-sample.img
run_case "a Cyrillic name, logged" headwarden 0 -l "Диск.img"
run_case "wrong checksum: stopped" headwarden 1 bad.img small.fdi
run_case "a log that cannot be written: file error" headwarden 2 -l blocked.img
run_case "JSON lines" headwarden 2 --json -l korvet-sample.img bad.img blocked.img
run_case "unknown option: usage" headwarden 64 --bogus korvet-sample.img

# A reader that goes away after the first line: the writes to the closed pipe fail, and the
# log and dump are written all the same, as on Linux, with the status the run would have had.
case_name="a closed pipe"
rm -rf pipe-linux pipe-windows
mkdir pipe-linux pipe-windows
"$imagebuilder" fdi pipe-linux/big.fdi cylinders=160 heads=2 sectors=18 n=0 >/dev/null
cp pipe-linux/big.fdi pipe-windows/
(cd pipe-linux && "$linux_sectorscope" -l -d big.fdi >/dev/null 2>&1)
(cd pipe-windows && { run_windows ../pipe.err "$SECTORSCOPE_CLI_EXE" -l -d big.fdi
    echo $? >../pipe.status; } | head -1 >/dev/null)
[ "$(cat pipe.status)" = 0 ] || fail "exit status $(cat pipe.status)"
[ "$(contents pipe-linux)" = "$(contents pipe-windows)" ] ||
    { fail "files written differ"; diff <(contents pipe-linux) <(contents pipe-windows); }
echo "case $case_name: checked"

wine_finish
