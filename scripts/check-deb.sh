#!/usr/bin/env bash
# CI: builds the Debian package, installs it into this machine, runs the installed programs on
# generated images, checks the desktop integration and the pages, and removes it again.
# Needs root (or sudo) and the packages of deps.sh.
#
#   scripts/check-deb.sh [FOLDER]     the build folder, build/ by default
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
fail() { echo "check-deb.sh: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' sectorscope 2>/dev/null | grep -q "install ok installed"; then
    fail "sectorscope is installed already: remove it first"
fi
scripts/package-deb.sh --no-install "$dir"
deb=$(ls "$dir"/sectorscope_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The libraries must come from the package's own Depends: apt installs them when missing.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb"

echo "== installed programs"
for program in sectorscope sectorscope-cli headwarden headwarden-cli; do
    file -L "/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
    shown=$("/usr/bin/$program" --version)
    echo "$shown"
    case "$shown" in
        "$program $version" | "$program $version (git "*")") ;;
        *) fail "$program --version says \"$shown\", the package is $version" ;;
    esac
    [ "$shown" = "$("$dir/bin/$program" --version)" ] || fail "$program: not the version built"
done

"$dir/bin/imagebuilder" samples "$work/images" >/dev/null
cd "$work/images"
cp fdi-sample.fdi ../original.fdi
/usr/bin/sectorscope-cli --summary -- *.fdi *.td0 *.dsk || fail "sectorscope-cli: status $?"
/usr/bin/sectorscope-cli --json --log --dump fdi-sample.fdi >fdi.json
grep -q '"outcome":"ok".*"sizes_agree":true.*"written":\["fdi-sample.xdi","fdi-sample.log"\]' fdi.json ||
    fail "sectorscope-cli --json: $(cat fdi.json)"
# The rebuild from the log and dump gives the analysed image back.
/usr/bin/sectorscope-cli fdi-sample.log >/dev/null || fail "rebuild: status $?"
cmp ../original.fdi fdi-sample.fdi || fail "the rebuilt image differs"
/usr/bin/headwarden-cli --json korvet-sample.img >korvet.json || fail "headwarden-cli: status $?"
grep -q '"outcome":"ok".*"checksum":"right"' korvet.json || fail "headwarden-cli: $(cat korvet.json)"
cd - >/dev/null

echo "== desktop integration"
appstreamcli validate --no-net /usr/share/metainfo/org.sectorscope.*.metainfo.xml
for metainfo in /usr/share/metainfo/org.sectorscope.*.metainfo.xml; do
    grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo: no release $version"
done
desktop-file-validate /usr/share/applications/sectorscope.desktop /usr/share/applications/headwarden.desktop
for pair in application/x-fdi-disk-image=sectorscope.desktop \
            application/x-teledisk-image=sectorscope.desktop \
            application/x-cpc-dsk-image=sectorscope.desktop \
            text/x-sectorscope-log=sectorscope.desktop \
            application/x-korvet-disk-image=headwarden.desktop; do
    opener=$(xdg-mime query default "${pair%%=*}")
    [ "$opener" = "${pair#*=}" ] || fail "${pair%%=*} opens with \"$opener\", not ${pair#*=}"
done
grep -q '<glob pattern="\*.kdi"/>' /usr/share/mime/application/x-korvet-disk-image.xml ||
    fail "the MIME database lacks the Korvet type"
# Only a saved report's first line makes a .log ours: other programs' logs stay text/x-log,
# which no entry of the package claims.
content_type() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
printf 'Jan  1 00:00:00 host daemon[1]: started\n' >"$work/plain.log"
[ "$(content_type "$work/plain.log")" = text/x-log ] ||
    fail "a plain .log is $(content_type "$work/plain.log"), not text/x-log"
[ "$(content_type "$work/images/fdi-sample.log")" = text/x-sectorscope-log ] ||
    fail "a saved report is $(content_type "$work/images/fdi-sample.log")"
opener=$(xdg-mime query default text/x-log)
case "$opener" in sectorscope.desktop | headwarden.desktop) fail "text/x-log opens with $opener" ;; esac
grep -q 'text/x-log' /usr/share/applications/sectorscope.desktop && fail "sectorscope.desktop claims text/x-log"
[ -s /usr/share/doc/sectorscope/README.md ] || fail "the package's doc folder lacks the README"
[ -s /usr/share/doc/sectorscope/doc/console.md ] || fail "the package's doc folder lacks the pages the README links to"

echo "== manual pages"
for page in sectorscope sectorscope-cli headwarden headwarden-cli; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man: no page $page"
    warnings=$(MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
done

echo "== removal"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y sectorscope
left=""
while IFS= read -r path; do
    [ -e "$path" ] && left="$left $path"
done <<<"$files"
[ -z "$left" ] || fail "left after purge:$left"
[ ! -e /usr/share/mime/application/x-fdi-disk-image.xml ] || fail "the FDI MIME type is left"
[ "$(xdg-mime query default application/x-fdi-disk-image)" != sectorscope.desktop ] ||
    fail "FDI images still open with sectorscope.desktop"
echo "check-deb.sh: $deb built, installed, run and removed"
