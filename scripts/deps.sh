#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing;
# "deps.sh windows": only those of the Windows cross build.
set -euo pipefail

if [ "${1:-}" = "windows" ]; then
  packages=(cmake ninja-build python3 nlohmann-json3-dev g++-mingw-w64-x86-64-win32
    binutils-mingw-w64-x86-64)
else
  packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format python3
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev
    libdsk-utils cpmtools
    wine g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
    xvfb xauth
  )
fi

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
