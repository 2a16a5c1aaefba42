#!/usr/bin/env bash
# Configures and builds into build/ (or $PALVORIN_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bdir=${PALVORIN_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$bdir" -j "$(nproc)"
