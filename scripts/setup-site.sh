#!/usr/bin/env bash
# Prepares the local site: a private MariaDB under local/mariadb (127.0.0.1
# only), the database tarvask with schema and site defaults, an application
# account with a generated password, and the control file mysqllab.ini in the
# program directory local/site (mode 0600). Safe to run again.
#   PALVORIN_DB_PORT   TCP port of the local server (default 3307)
#   PALVORIN_HOME      program directory (default local/site)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=${PALVORIN_DB_PORT:-3307}
dbdir=$top/local/mariadb
site=${PALVORIN_HOME:-$top/local/site}
mkdir -p "$site"; chmod 700 "$top/local" "$site"
"$top/scripts/dbserver.sh" start "$dbdir" "$port"
sock=$dbdir/mysqld.sock
sqlroot() { mariadb --socket="$sock" -uroot --default-character-set=utf8mb4 "$@"; }

ini=$site/mysqllab.ini
if [ -f "$ini" ] && grep -q '^PASSWORT=' "$ini"; then
  pw=$(sed -n 's/^PASSWORT=//p' "$ini" | tr -d '\r')
else
  pw=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
fi
umask 077
printf 'HOST=127.0.0.1\r\nUSER=palvorin\r\nPASSWORT=%s\r\nPORT=%s\r\n' "$pw" "$port" >"$ini.tmp"
mv "$ini.tmp" "$ini"; chmod 600 "$ini"

# The password reaches the server on stdin, never on a command line.
sqlroot <<SQL
CREATE DATABASE IF NOT EXISTS tarvask CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'palvorin'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER 'palvorin'@'127.0.0.1' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON tarvask.* TO 'palvorin'@'127.0.0.1';
GRANT SELECT ON mysql.help_topic TO 'palvorin'@'127.0.0.1';
SQL

if [ "$(sqlroot -N -e "select count(*) from information_schema.tables where table_schema='tarvask' and table_name='konst'")" = 0 ]; then
  echo "Loading schema and site defaults into tarvask"
  sqlroot tarvask <"$top/sql/schema.sql"
  sqlroot tarvask <"$top/sql/defaults.sql"
fi

# The first writer account, with a generated password shown once.
admin=${PALVORIN_BUILD_DIR:-$top/build}/src/app/palvorin-admin
if [ -x "$admin" ] && [ ! -f "$site/first-writer.txt" ]; then
  "$admin" create-writer --control-file "$ini" --user "${PALVORIN_WRITER:-LABOR}" \
    --password-file "$site/first-writer.txt"
  echo "First writer account: see $site/first-writer.txt"
fi
echo "Local site ready: $site (server 127.0.0.1:$port)"
