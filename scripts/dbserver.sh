#!/usr/bin/env bash
# A private MariaDB instance in a folder of its own.
#   dbserver.sh start DIR [PORT]   start (or reuse) the instance; PORT 0 = socket only
#   dbserver.sh stop DIR           stop it
#   dbserver.sh status DIR         exit 0 when it answers
# The socket is DIR/mysqld.sock in a 0700 folder; TCP, when asked for,
# listens on 127.0.0.1 only. Root logs in over the socket.
set -euo pipefail
cmd=${1:?start|stop|status}; dir=${2:?folder}; port=${3:-0}
mkdir -p "$dir"; dir=$(cd "$dir" && pwd); chmod 700 "$dir"
sock=$dir/mysqld.sock; pidf=$dir/mysqld.pid; data=$dir/data
MARIADBD=$(command -v mariadbd || echo /usr/sbin/mariadbd)

alive() { [ -S "$sock" ] && mariadb-admin --socket="$sock" -uroot ping >/dev/null 2>&1; }

case "$cmd" in
status) alive ;;
stop)
  if [ -f "$pidf" ]; then
    pid=$(cat "$pidf"); kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi ;;
start)
  if alive; then exit 0; fi
  exec 9>"$dir/start.lock"; flock 9
  if alive; then exit 0; fi
  if [ ! -d "$data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$data" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; exit 1; }
  fi
  net=(--skip-networking)
  [ "$port" != 0 ] && net=(--bind-address=127.0.0.1 --port="$port")
  "$MARIADBD" --no-defaults --user="$(id -un)" --datadir="$data" --socket="$sock" \
    --pid-file="$pidf" --log-error="$dir/error.log" "${net[@]}" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --local-infile=1 --skip-log-bin --innodb-buffer-pool-size=512M \
    --innodb-flush-log-at-trx-commit=2 --innodb-log-file-size=256M \
    --max-connections=200 --skip-name-resolve >/dev/null 2>&1 9>&- &
  for _ in $(seq 1 300); do
    if alive; then
      # Root only over the socket in this 0700 folder; no anonymous accounts.
      if [ ! -f "$dir/.secured" ]; then
        mariadb --socket="$sock" -uroot -e "DROP USER IF EXISTS ''@'localhost'; DROP USER IF EXISTS ''@'$(uname -n)'; DROP USER IF EXISTS 'root'@'127.0.0.1'; DROP USER IF EXISTS 'root'@'::1'; DROP USER IF EXISTS 'root'@'$(uname -n)';" && touch "$dir/.secured"
      fi
      exit 0
    fi
    sleep 0.1
  done
  echo "MariaDB did not start; see $dir/error.log" >&2; tail -20 "$dir/error.log" >&2; exit 1 ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
