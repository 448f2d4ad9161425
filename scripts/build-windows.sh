#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 into build-windows/bin/ (or the folder given)
# and packs them with the README and the licence into sectorscope-<version>-win64.zip there,
# and into the installer sectorscope-<version>-win64-setup.exe (NSIS).
#
#   scripts/build-windows.sh [--no-install] [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
install=1
if [ "${1:-}" = "--no-install" ]; then
    install=0
    shift
fi
dir="${1:-build-windows}"
[ $install -eq 1 ] && scripts/deps.sh windows

if [ ! -f "$dir/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/windows/mingw-w64-x86_64.cmake" \
        -DBUILD_TESTS=OFF -DBUILD_GUI=OFF -DBUILD_BENCHMARKS=OFF
fi
cmake --build "$dir" -j"$(nproc)"
(cd "$dir" && cpack -G ZIP >cpack.log && rm -rf _CPack_Packages)
ls "$dir"/sectorscope-*-win64.zip
if command -v makensis >/dev/null; then
    cmake --build "$dir" --target installer
    ls "$dir"/sectorscope-*-win64-setup.exe
else
    echo "build-windows.sh: makensis (package nsis) is missing: no installer" >&2
fi
