#!/usr/bin/env bash
# Builds the Debian package build/sectorscope_<version>_amd64.deb (or into the folder given):
# the four programs stripped, desktop entries, MIME types, icons, AppStream metainfo, manual
# pages and the licence; dpkg-shlibdeps works out the library dependencies.
#
#   scripts/package-deb.sh [--no-install] [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
install=1
if [ "${1:-}" = "--no-install" ]; then
    install=0
    shift
fi
dir="${1:-build}"
[ $install -eq 1 ] && scripts/deps.sh package

scripts/build.sh "$dir" -- programs man_pages
for program in sectorscope sectorscope-cli headwarden headwarden-cli; do
    # Without Qt the windows are skipped; a package without them is no package.
    [ -x "$dir/bin/$program" ] || { echo "package-deb.sh: $dir/bin/$program was not built" >&2; exit 1; }
done
rm -f "$dir"/sectorscope_*_amd64.deb
(cd "$dir" && cpack -G DEB >cpack-deb.log && rm -rf _CPack_Packages)
ls "$dir"/sectorscope_*_amd64.deb
