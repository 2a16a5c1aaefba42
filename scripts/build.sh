#!/usr/bin/env bash
# Configures and builds into build/ (or $PALVORIN_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bdir=${PALVORIN_BUILD_DIR:-$top/build}
launcher=()
# A compiler cache, where the machine has one, shares work between checkouts.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" "$@" >/dev/null
cmake --build "$bdir" -j "$(nproc)"
