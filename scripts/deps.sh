#!/usr/bin/env bash
# Installs the Debian packages that are missing for one job:
#   deps.sh programs   building and running the four programs (./run.sh)
#   deps.sh windows    the Windows cross build
#   deps.sh package    the Debian package (scripts/package-deb.sh)
#   deps.sh            everything the tests need as well (./test.sh)
set -euo pipefail

programs=(cmake ninja-build g++ python3 nlohmann-json3-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev)
windows=(cmake ninja-build python3 nlohmann-json3-dev g++-mingw-w64-x86-64-win32
  binutils-mingw-w64-x86-64 nsis)
package=("${programs[@]}" dpkg-dev file)
tests=("${package[@]}" clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libdsk-utils cpmtools mtools
  wine g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  xvfb xauth chromium
  groff-base man-db appstream desktop-file-utils xdg-utils libglib2.0-bin nsis)

case "${1:-}" in
  programs) packages=("${programs[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  package) packages=("${package[@]}") ;;
  "") packages=("${tests[@]}") ;;
  *) echo "usage: deps.sh [programs|windows|package]" >&2; exit 64 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
