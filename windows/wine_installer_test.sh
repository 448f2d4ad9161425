#!/usr/bin/env bash
# The Windows installer under Wine, as a user runs it silently: for the current user with the
# console tools on PATH (/S /ADDTOPATH), then for all users (/S /AllUsers). Each time the files,
# Start-menu entries, registry entries, an analysis by the installed sectorscope-cli.exe, and
# after the uninstaller that nothing of it is left, while a default program that another
# program set for .fdi stays.
#
#   wine_installer_test.sh DEFAULT_BUILD WORK_DIR IMAGEBUILDER
set -uo pipefail
source "$(dirname "$0")/wine-common.sh"
wine_start "$1" "$2"
imagebuilder="$(realpath "$3")"
export WINE_TIMEOUT=180

installer="$(ls "$windows_build"/sectorscope-*-win64-setup.exe 2>/dev/null)"
if [ -z "$installer" ]; then
    [ -n "${REQUIRE_PEERS:-}" ] && { echo "FAIL: no installer (is makensis installed?)"; exit 1; }
    echo "skipped: no installer in $windows_build (package nsis)"
    exit 77
fi
version="$(basename "$installer")"
version="${version#sectorscope-}"
version="${version%-win64-setup.exe}"

dir="$work_dir/installer"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 1
"$imagebuilder" samples images >/dev/null

# Wine's own tools start like any program, with the same retry.
reg() { run_windows reg.err reg "$@"; }
unix_path() { run_windows winepath.err winepath -u "$1" | tr -d '\r'; }
# The value of NAME under KEY, or nothing (status 1) when there is none.
reg_value() { # KEY NAME|/ve
    local out
    if [ "$2" = /ve ]; then
        out="$(reg query "$1" /ve | tr -d '\r')" || return 1
        sed -n 's/^ *(Default) *REG_[A-Z_]* *//p' <<<"$out" | head -1
    else
        out="$(reg query "$1" /v "$2" | tr -d '\r')" || return 1
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$out" | head -1
    fi
}
reg_has_key() { reg query "$1" >/dev/null; }
# Waits for every process of the prefix to end: the uninstaller runs on from a copy of itself.
wait_prefix() { timeout 120 wineserver -w; }

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Sectorscope'
user_path_key='HKCU\Environment'
# Another program's default for .fdi: installing and removing ours must leave it alone.
reg add 'HKCU\Software\Classes\.fdi' /ve /d Other.Image /f >/dev/null
path_before="$(reg_value "$user_path_key" Path)"

check_mode() { # NAME ROOT(HKCU|HKLM) INSTALLER-ARGUMENTS...
    case_name="$1"
    local root="$2" location unix_dir classes="$2\\Software\\Classes" file links
    shift 2
    run_windows install.err "$installer" "$@" || { fail "installer status $?"; cat install.err; }
    wait_prefix

    location="$(reg_value "$root\\$uninstall_key" InstallLocation)" ||
        { fail "no uninstall entry under $root"; return; }
    unix_dir="$(unix_path "$location")"
    unix_dir="${unix_dir%/}"
    echo "installed into $location"
    [ "$(reg_value "$root\\$uninstall_key" DisplayVersion)" = "$version" ] ||
        fail "DisplayVersion is not $version"
    reg_value "$root\\$uninstall_key" UninstallString | grep -qi 'uninstall.exe' ||
        fail "no UninstallString"
    for file in sectorscope.exe sectorscope-cli.exe headwarden.exe headwarden-cli.exe; do
        cmp -s "$windows_build/bin/$file" "$unix_dir/$file" || fail "$file not installed"
    done
    for file in README.txt LICENSE.txt uninstall.exe; do
        [ -f "$unix_dir/$file" ] || fail "$file not installed"
    done
    links="$(find "$WINEPREFIX/drive_c" -name 'Sectorscope.lnk' -o -name 'Headwarden.lnk' | wc -l)"
    [ "$links" -eq 2 ] || fail "$links Start-menu entries, not 2"

    for pair in .fdi=Sectorscope.DiskImage .td0=Sectorscope.DiskImage \
                .dsk=Sectorscope.DiskImage .kdi=Headwarden.KorvetImage; do
        reg_value "$classes\\${pair%%=*}\\OpenWithProgids" "${pair#*=}" >/dev/null ||
            fail "${pair%%=*} does not offer ${pair#*=}"
    done
    reg_value "$classes\\Applications\\sectorscope.exe\\SupportedTypes" .td0 >/dev/null ||
        fail "sectorscope.exe does not list .td0"
    reg_value "$classes\\Applications\\headwarden.exe\\SupportedTypes" .kdi >/dev/null ||
        fail "headwarden.exe does not list .kdi"
    reg_value "$classes\\Sectorscope.DiskImage\\shell\\open\\command" /ve |
        grep -qiF "$location\\sectorscope.exe\" \"%1\"" || fail "no open command for Sectorscope.DiskImage"
    [ "$(reg_value 'HKCU\Software\Classes\.fdi' /ve)" = Other.Image ] ||
        fail "the installer took over the default program of .fdi"

    # The installed programs: an analysis and the version.
    rm -f images/fdi-sample.log
    (cd images && run_windows ../run.err "$unix_dir/sectorscope-cli.exe" --json --log fdi-sample.fdi >../run.json)
    grep -q '"outcome":"ok".*"sizes_agree":true' run.json || { fail "analysis: $(cat run.json run.err)"; }
    [ -f images/fdi-sample.log ] || fail "no log written"
    for file in sectorscope headwarden; do
        run_windows version.err "$unix_dir/$file.exe" --version >version.out
        grep -q "^$file $version" version.out || fail "$file.exe --version: $(cat version.out)"
    done
    echo "case $case_name: installed and checked"
}

check_removed() { # ROOT LOCATION
    local root="$1" unix_dir="$2" classes="$1\\Software\\Classes" ext
    run_windows uninstall.err "$unix_dir/uninstall.exe" /S || { fail "uninstaller status $?"; cat uninstall.err; }
    wait_prefix
    [ ! -e "$unix_dir" ] || fail "left: $(ls -A "$unix_dir")"
    [ -z "$(find "$WINEPREFIX/drive_c" -name 'Sectorscope.lnk' -o -name 'Headwarden.lnk')" ] ||
        fail "Start-menu entries left"
    for key in "$root\\$uninstall_key" "$root\\Software\\Sectorscope" \
               "$classes\\Sectorscope.DiskImage" "$classes\\Headwarden.KorvetImage" \
               "$classes\\Applications\\sectorscope.exe" "$classes\\Applications\\headwarden.exe" \
               "$classes\\.td0" "$classes\\.dsk" "$classes\\.kdi" "$classes\\.fdi\\OpenWithProgids"; do
        ! reg_has_key "$key" || fail "registry key left: $key"
    done
    [ "$(reg_value 'HKCU\Software\Classes\.fdi' /ve)" = Other.Image ] ||
        fail "the uninstaller removed the default program of .fdi"
    echo "case $case_name: removed"
}

check_mode "current user, PATH" HKCU /S /ADDTOPATH
user_dir="$(unix_path "$(reg_value "HKCU\\$uninstall_key" InstallLocation)")"
user_dir="${user_dir%/}"
case_name="PATH"
reg_value "$user_path_key" Path | grep -qiF "$(reg_value "HKCU\\$uninstall_key" InstallLocation)" ||
    fail "the console tools' folder is not on the user's PATH"
# A new console finds the tool by its name alone.
(cd images && run_windows ../path.err cmd /c "sectorscope-cli.exe --version" >../path.out)
grep -q "^sectorscope-cli $version" path.out || fail "sectorscope-cli.exe not found on PATH: $(cat path.out path.err)"
case_name="current user, PATH"
check_removed HKCU "$user_dir"
[ "$(reg_value "$user_path_key" Path)" = "$path_before" ] || fail "PATH not restored"

check_mode "all users" HKLM /S /AllUsers
all_dir="$(unix_path "$(reg_value "HKLM\\$uninstall_key" InstallLocation)")"
check_removed HKLM "${all_dir%/}"

reg delete 'HKCU\Software\Classes\.fdi' /f >/dev/null
wine_finish
