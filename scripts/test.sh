#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a private
# MariaDB (socket only). PALVORIN_TEST_SOCKET names a running server instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
bdir=${PALVORIN_BUILD_DIR:-$top/build}
started=""
if [ -z "${PALVORIN_TEST_SOCKET:-}${PALVORIN_TEST_HOST:-}" ]; then
  dbdir=${PALVORIN_TEST_DB_DIR:-$bdir/testdb}
  "$top/scripts/dbserver.sh" start "$dbdir"
  export PALVORIN_TEST_SOCKET=$dbdir/mysqld.sock
  started=$dbdir
fi
cleanup() { [ -n "$started" ] && "$top/scripts/dbserver.sh" stop "$started" || true; }
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$bdir" --output-on-failure -j "$(nproc)" "$@"
