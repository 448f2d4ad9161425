#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given first):
#   build.sh [DIR] [CMAKE OPTION...] [-- TARGET...]
# Without targets, everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
targets=()
for target in "$@"; do targets+=(--target "$target"); done
generator=()
command -v ninja >/dev/null && [ ! -f "$dir/CMakeCache.txt" ] && generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" "${options[@]}"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
