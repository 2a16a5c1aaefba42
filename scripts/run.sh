#!/usr/bin/env bash
# Installs what is missing, builds, prepares the local site with demo data and
# starts the station: the window when a display is there, else the unattended
# import and export ("-v").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
"$top/scripts/setup-site.sh"
export PALVORIN_HOME=${PALVORIN_HOME:-$top/local/site}
if [ -x "$top/scripts/demo-site.sh" ]; then "$top/scripts/demo-site.sh" "$PALVORIN_HOME"; fi
app=${PALVORIN_BUILD_DIR:-$top/build}/src/app/palvorin
if [ ! -x "$app" ]; then
  echo "The database is prepared; the station program is not built yet."
  exit 0
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
else
  echo "No display: running the unattended import and export (-v)."
  exec "$app" -v "$@"
fi
