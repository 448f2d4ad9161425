#!/usr/bin/env bash
# Set-up of the Wine tests: cross-builds the Windows programs (scripts/build-windows.sh) and
# boots a headless prefix in the build tree.
#
#   wine-setup.sh DEFAULT_BUILD WORK_DIR
set -uo pipefail
source "$(dirname "$0")/wine-common.sh"
wine_require_tools
wine_environment "$1" "$2"
mkdir -p "$work_dir"

"$wine_dir/../scripts/build-windows.sh" --no-install "$windows_build" >"$work_dir/build.log" 2>&1 ||
    { tail -50 "$work_dir/build.log"; echo "FAIL: Windows build"; exit 1; }

# The archive holds the four programs, the Windows README and the licence, not the developer
# README.
archive="$(ls "$windows_build"/sectorscope-*-win64.zip)"
listing="$(python3 -m zipfile -l "$archive")"
for file in sectorscope.exe headwarden.exe sectorscope-cli.exe headwarden-cli.exe README.txt LICENSE.txt; do
    grep -q "/$file " <<<"$listing" || { echo "$listing"; echo "FAIL: $file is not in $archive"; exit 1; }
done
if grep -q "README.md" <<<"$listing"; then echo "FAIL: the developer README is in $archive"; exit 1; fi
python3 - "$archive" <<'PY' || exit 1
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for name in archive.namelist():
        if name.endswith(".txt"):
            text = archive.read(name)
            if text.count(b"\n") != text.count(b"\r\n"):
                sys.exit(f"FAIL: {name} has line ends other than CR LF")
PY

timeout 30 wineserver -k >/dev/null 2>&1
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
if ! timeout 300 wineboot -i >"$work_dir/wineboot.log" 2>&1; then
    cat "$work_dir/wineboot.log"
    echo "FAIL: wineboot"
    exit 1
fi
echo "Windows programs in $windows_build, prefix in $WINEPREFIX"
