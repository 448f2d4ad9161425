#!/usr/bin/env bash
# For people, not CI: shows a Windows window under Wine's X11 driver on a virtual display, drops
# a generated image on it with the mouse, as a file manager would, and saves a screenshot; with a
# size, the window is then resized to it, as a user would drag its corner.
#
#   windows/screenshot.sh [sectorscope|headwarden] [OUTPUT.png] [WIDTHxHEIGHT]
#   SCREENSHOT_DISPLAY=:98 windows/screenshot.sh ...   another virtual display than :97
#   SCREENSHOT_MAP=1 windows/screenshot.sh ...          sectorscope with its disk map shown, a
#                                                       worn disk dropped
#   SCREENSHOT_IMAGE=cpc-sample.dsk windows/screenshot.sh ...   another of the samples dropped
#   SCREENSHOT_FILES=1 windows/screenshot.sh ...        the files pane shown (sectorscope with its
#                                                       map too), a worn disk with a file system
#                                                       dropped, a damaged file selected
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-sectorscope}"
output="$(realpath -m "${2:-build-windows/$program-wine.png}")"
resize="${3:-}"

packages=(xvfb xdotool imagemagick python3-gi gir1.2-gtk-3.0 wine)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

scripts/build-windows.sh >/dev/null
# The image builder of the Linux build makes the image to drop.
cmake -S . -B build-windows/tools -DBUILD_TESTS=OFF -DBUILD_GUI=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-windows/tools --target imagebuilder-cli >/dev/null
work="$PWD/build-windows/screenshot"
rm -rf "$work"
mkdir -p "$work/files"
build-windows/tools/bin/imagebuilder samples "$work/files" >/dev/null
case "$program" in
sectorscope) exe=build-windows/bin/sectorscope.exe title=Sectorscope file="$work/files/fdi-sample.fdi" ;;
headwarden) exe=build-windows/bin/headwarden.exe title=Headwarden file="$work/files/korvet-sample.img" ;;
*) echo "usage: $0 [sectorscope|headwarden] [OUTPUT.png] [WIDTHxHEIGHT]" >&2; exit 64 ;;
esac
if [ "${SCREENSHOT_MAP:-}" = 1 ] && [ "$program" = sectorscope ]; then
    build-windows/tools/bin/imagebuilder fdi-worn "$work/files/worn.fdi" >/dev/null
    file="$work/files/worn.fdi"
fi
if [ "${SCREENSHOT_FILES:-}" = 1 ]; then
    if [ "$program" = sectorscope ]; then
        build-windows/tools/bin/imagebuilder trdos "$work/files/worn-trdos.td0" wrap=td0 \
            label=WORN "damage=game.C:crc:1,game.C:deleted:3,hello.B:crc,notes.#:missing" >/dev/null
        file="$work/files/worn-trdos.td0"
    else
        build-windows/tools/bin/imagebuilder cpm "$work/files/worn-korvet.fdi" format=korvet \
            container=fdi files=README.TXT:3000,GAME.COM:20000,DATA.DAT:9000:1,NOTES.TXT:700 \
            damage=GAME.COM:crc:40,DATA.DAT:missing:3 >/dev/null
        file="$work/files/worn-korvet.fdi"
    fi
fi
[ -n "${SCREENSHOT_IMAGE:-}" ] && file="$work/files/$SCREENSHOT_IMAGE"

export DISPLAY="${SCREENSHOT_DISPLAY:-:97}"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LC_ALL="${LC_ALL:-C.UTF-8}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    kill "${source_pid:-}" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
if [ "${SCREENSHOT_MAP:-}" = 1 ] || [ "${SCREENSHOT_FILES:-}" = 1 ]; then
    wine reg add 'HKCU\Software\Sectorscope' /v MapShown /t REG_DWORD /d 1 /f >/dev/null 2>&1
fi
if [ "${SCREENSHOT_FILES:-}" = 1 ]; then
    wine reg add "HKCU\\Software\\$title" /v FilesShown /t REG_DWORD /d 1 /f >/dev/null 2>&1
fi

wine "$exe" >/dev/null 2>&1 &
target="$(xdotool search --sync --name "^$title\$" | head -1)"
# Debian's own Python has the GTK bindings.
/usr/bin/python3 windows/drag_source.py "$file" &
source_pid=$!
source="$(xdotool search --sync --name '^drag source$' | head -1)"
sleep 2 # both windows mapped and drawn

eval "$(xdotool getwindowgeometry --shell "$source")"
xdotool mousemove $((X + 40)) $((Y + 20)) mousedown 1
eval "$(xdotool getwindowgeometry --shell "$target")"
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((X + WIDTH * step / 16)) $((Y + HEIGHT * step / 16))
    sleep 0.2
done
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) sleep 0.5 mouseup 1
sleep 3 # the analysis and the redraw
# The drag source has done its part and would cover the window.
kill "$source_pid" 2>/dev/null || true
if [ "${SCREENSHOT_FILES:-}" = 1 ]; then
    # From the report Tab reaches the list past the check boxes; a damaged file is picked there:
    # the TR-DOS disk's last file, the Korvet disk's second.
    xdotool windowfocus --sync "$target"
    sleep 0.5
    if [ "$program" = sectorscope ]; then
        xdotool key Tab Tab Tab End
    else
        xdotool key Tab Tab Home Down
    fi
    sleep 1
fi
if [ -n "$resize" ]; then
    # Moved to the corner first, so that the whole window stays on the screen.
    xdotool windowmove "$target" 0 0 windowsize "$target" "${resize%x*}" "${resize#*x}"
    sleep 2
fi
import -window root "$output"
echo "$output"
