#!/usr/bin/env bash
# Both Win32 windows under Wine: the in-process tests (the real window, drops built as the shell
# builds them), the programs started with a file on their command line and looked at by a probe,
# the companion transfer through the real button, and the Russian interface.
#
#   wine_windows_test.sh DEFAULT_BUILD WORK_DIR SECTORSCOPE_CLI IMAGEBUILDER
set -uo pipefail
source "$(dirname "$0")/wine-common.sh"
wine_start "$1" "$2"
linux_sectorscope="$3"
imagebuilder="$4"

dir="$work_dir/windows"
rm -rf "$dir"
mkdir -p "$dir/samples"
"$imagebuilder" samples "$dir/samples" >/dev/null

# fresh_case NAME: an empty folder of its own, made current.
fresh_case() {
    case_name="$1"
    rm -rf "${dir:?}/$1"
    mkdir -p "$dir/$1"
    cd "$dir/$1" || exit 1
}

# The window's probe output, checked line by line against what is expected.
expect_lines() { # WHAT GOT WANTED
    [ "$(tr -d '\r' <<<"$2")" = "$3" ] || fail "$1: $(paste -sd' ' <<<"$2") (expected: $(paste -sd' ' <<<"$3"))"
}

# The in-process tests drive many drops through the real window: a shared, busy machine needs
# more than the minute a single program gets.
fresh_case sectorscope-in-process
WINE_TIMEOUT=600 run_windows test.log "$SECTORSCOPE_WINDOW_TEST" . >out.txt || fail "exit status $?"
tr -d '\r' <out.txt | grep -v "^all checks passed" ; cat test.log
echo "case $case_name: checked"

fresh_case headwarden-in-process
WINE_TIMEOUT=600 run_windows test.log "$HEADWARDEN_WINDOW_TEST" . alone >out.txt || fail "exit status $?"
tr -d '\r' <out.txt | grep -v "^all checks passed" ; cat test.log
echo "case $case_name: checked"

# sectorscope.exe IMAGE -l -d (or -l -d IMAGE): its window's report is what sectorscope-cli.exe
# prints, and the log and dump are those of the Linux console tool.
for sample in fdi-sample.fdi td-compressed.td0 cpc-extended.dsk; do
    fresh_case "command-line-$sample"
    image="disk.${sample##*.}"
    window_arguments=("$image" -l -d)
    [ "$sample" = td-compressed.td0 ] && window_arguments=(-l -d "$image")
    for side in linux cli window; do
        mkdir "$side"
        cp "$dir/samples/$sample" "$side/$image"
    done
    (cd linux && "$linux_sectorscope" "$image" -l -d >../linux.out)
    (cd cli && run_windows ../cli.err "$SECTORSCOPE_CLI_EXE" "$image" -l -d >../cli.out) ||
        fail "sectorscope-cli.exe exit status $?"
    (cd window && run_windows ../window.err "$SECTORSCOPE_EXE" "${window_arguments[@]}") &
    program=$!
    probe="$(run_windows probe.err "$WINDOW_PROBE" report sectorscope window.txt)" ||
        fail "probe exit status $?"
    wait $program || fail "sectorscope.exe exit status $?"
    expect_lines "probe" "$probe" $'caret at end: yes\nscrolled: yes'
    cmp -s linux.out cli.out || fail "sectorscope-cli.exe prints otherwise than on Linux"
    # The view joins the lines by CR LF; the console ends each by LF.
    cmp -s <(tr -d '\r' <window.txt; echo) cli.out || fail "the window's report differs"
    for output in log xdi; do
        for side in cli window; do
            cmp -s "linux/disk.$output" "$side/disk.$output" ||
                fail "$side/disk.$output differs from Linux's"
        done
    done
    echo "case $case_name: checked"
done

# headwarden.exe KORVET with the companion up: the button is there and enabled, and a click puts
# the values into the companion's fields; without it the button stays hidden.
expected_texts() {
    local field
    for field in A1=0002 A2=0020 A3=00C0 A4=007F A5=018A A6=00 A7=0F A8=04 A9=0028 \
        B1=0050 B2=0005 B3=01 B4=03; do echo "$field"; done
}

transfer_case() { # NAME LANGUAGE EXPECTED_MESSAGE [OPTION]
    fresh_case "$1"
    cp "$dir/samples/korvet-sample.img" disk.img
    start_standin normal texts.txt ready || return
    (WINE_LOCALE="$2" run_windows window.err "$HEADWARDEN_EXE" ${4:+"$4"} disk.img) &
    local program=$! probe
    probe="$(WINE_LOCALE="$2" run_windows probe.err "$WINDOW_PROBE" transfer message.txt)" ||
        fail "probe exit status $?"
    wait $program || fail "headwarden.exe exit status $?"
    stop_standin
    expect_lines "probe" "$probe" "button: visible enabled"
    [ "$(cat message.txt 2>/dev/null)" = "$3" ] || fail "message: $(cat message.txt 2>/dev/null)"
    [ "$(tr -d '\r' <texts.txt)" = "$(expected_texts)" ] ||
        { fail "fields hold:"; diff <(expected_texts) <(tr -d '\r' <texts.txt); }
    [ -z "${4:-}" ] || [ -s disk.log ] || fail "$4 before the file saved no log"
    echo "case $case_name: checked"
}
transfer_case transfer C.UTF-8 "Parameters transferred successfully!"
# The option before the file, as people type it.
transfer_case transfer-russian ru_RU.UTF-8 "Параметры успешно переданы!" --log

fresh_case no-companion
cp "$dir/samples/korvet-sample.img" disk.img
run_windows window.err "$HEADWARDEN_EXE" disk.img &
program=$!
probe="$(run_windows probe.err "$WINDOW_PROBE" transfer message.txt)" || fail "probe exit status $?"
wait $program || fail "headwarden.exe exit status $?"
expect_lines "probe" "$probe" "button: hidden disabled"
echo "case $case_name: checked"

# The drop in the test's own process, with the companion up.
fresh_case headwarden-drop-with-companion
if start_standin normal texts.txt ready; then
    run_windows test.log "$HEADWARDEN_WINDOW_TEST" . companion >out.txt || fail "exit status $?"
    tr -d '\r' <out.txt | grep -v "^all checks passed"
    stop_standin
    [ "$(tr -d '\r' <texts.txt)" = "$(expected_texts)" ] ||
        { fail "fields hold:"; diff <(expected_texts) <(tr -d '\r' <texts.txt); }
fi
echo "case $case_name: checked"

# A Russian interface shows the Russian help text.
fresh_case russian-help
(WINE_LOCALE=ru_RU.UTF-8 run_windows window.err "$SECTORSCOPE_EXE") &
program=$!
run_windows probe.err "$WINDOW_PROBE" report sectorscope help.txt >/dev/null || fail "probe exit status $?"
wait $program || fail "sectorscope.exe exit status $?"
grep -q "Эта небольшая утилита" help.txt || fail "help text: $(head -c 300 help.txt)"
echo "case $case_name: checked"

wine_finish
