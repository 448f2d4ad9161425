#!/usr/bin/env bash
# The companion transfer on real Win32 under Wine: a probe runs the search and the transfer
# against a stand-in companion in each of its shapes, and the texts that arrive are checked.
# The programs and the prefix come from the shared Wine set-up (windows/wine-setup.sh).
#
#   wine_companion_test.sh DEFAULT_BUILD WORK_DIR
set -uo pipefail

source "$(dirname "$0")/wine-common.sh"
wine_start "$1" "$2"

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
    local dir="$work_dir/companion/$case_name"
    rm -rf "$dir"
    mkdir -p "$dir"
    cd "$dir" || exit 1

    if [ "$mode" != none ]; then
        start_standin "$mode" texts.txt ready || return
    fi

    run_windows probe.log "$PROBE" transfer >probe.txt || fail "probe exit status $?"
    local got_probe
    got_probe="$(tr -d '\r' <probe.txt)"
    [ "$got_probe" = "$want_probe" ] ||
        fail "probe said: $(echo "$got_probe" | paste -sd' ') ; expected: $(echo "$want_probe" | paste -sd' ')"

    if [ "$mode" != none ]; then
        stop_standin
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

wine_finish
