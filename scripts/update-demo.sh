#!/usr/bin/env bash
# Demo of the live update on this machine. Makes the site's update key once
# (local/update-demo, mode 0700), a release folder with version.ini and a
# small database script (and with --program a copy of the built station under
# a new version), signs it, serves it from an FTP server on 127.0.0.1 and
# writes the update settings into the site settings file. Runs until Ctrl-C.
#   scripts/update-demo.sh [VERSION] [--program]    VERSION like 1-09-026
set -euo pipefail
umask 077
top=$(cd "$(dirname "$0")/.." && pwd)
version=1-09-026
program=""
for a in "$@"; do
  case "$a" in
    --program) program=1 ;;
    *) version=$a ;;
  esac
done
bdir=${PALVORIN_BUILD_DIR:-$top/build}
admin=$bdir/src/app/palvorin-admin
site=${PALVORIN_HOME:-$top/local/site}
demo=$top/local/update-demo
rel=$demo/server/software
[ -x "$admin" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
mkdir -p "$rel" "$site"; chmod 700 "$demo"

if [ ! -f "$demo/update-key.secret" ]; then
  "$admin" update-keygen --secret-key "$demo/update-key.secret" >"$demo/update-key.pub"
fi

rm -f "$rel"/*
{
  printf '[palvorin]\r\n'
  if [ -n "$program" ]; then printf 'exe=palvorin_%s.exe\r\n' "$version"; fi
  printf 'sql=palvorin_%s.sql\r\n' "$version"
} >"$rel/version.ini"
cat >"$rel/palvorin_$version.sql" <<SQL
create table if not exists update_demo (version varchar(20), stand datetime);
insert into update_demo values ("$version", now());
SQL
if [ -n "$program" ]; then cp "$bdir/src/app/palvorin" "$rel/palvorin_$version.exe"; fi
"$admin" sign-update "$rel" --secret-key "$demo/update-key.secret"

# The server listens on a free loopback port and says which.
rm -f "$demo/port"
/usr/bin/python3 "$top/tests/maintenance/ftp_server.py" "$demo/server" "$demo/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
port=$(cat "$demo/port")

# Update settings of the site: anonymous plain FTP on loopback, the demo key.
ini=$site/palvorin.ini
touch "$ini"; chmod 600 "$ini"
grep -v '^UPDATE_' "$ini" >"$ini.tmp" || true
{
  printf 'UPDATE_HOST=127.0.0.1\r\nUPDATE_PORT=%s\r\nUPDATE_OHNE_TLS=J\r\n' "$port"
  tr -d '\n' <"$demo/update-key.pub"; printf '\r\n'
} >>"$ini.tmp"
mv "$ini.tmp" "$ini"

echo "Release $version served on 127.0.0.1:$port; settings in $ini."
echo "Log in as a writer (or press &D) to install it. Ctrl-C ends the server."
wait "$server"
