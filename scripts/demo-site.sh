#!/usr/bin/env bash
# Prepares a demo site in DIR, the program directory that holds mysqllab.ini
# of a database already set up with schema and site defaults:
#   - directory rows: DIR as program directory, DIR/daten as data path,
#     DIR/quelle/proben (sample files, *.mkg, and re-archived ones, *.ads),
#     DIR/quelle/analysen (analyser files, *.TXT, re-archived *.msc),
#     DIR/quelle/adressen (address files) and DIR/quelle/stallbuch
#     (stable-book pages) as source directories, DIR/export as export root;
#   - a generated delivery in the source directories, with the master data of
#     its farms in stamm_adr (some farms unknown on purpose; some get their
#     results on paper or by fax, with an address), an address file of each
#     format (names and addresses of the farms, and new farms) and stable-book
#     pages of three farms;
#   - the delivery imported with "palvorin -i", so that the overview shows
#     farms in "Fertig", "Warten" and "Fehler" at once.
# Each part runs only when it has not run before; running the script again
# changes nothing. Delete the database (or its tables) to start over.
#   PALVORIN_BUILD_DIR   build folder (default: build)
#   PALVORIN_DEMO_SEED   seed of the delivery (default 5)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: demo-site.sh DIR}
dir=$(cd "$dir" && pwd)
bdir=${PALVORIN_BUILD_DIR:-$top/build}
gendata=$bdir/tools/gendata/palvorin-gendata
app=$bdir/src/app/palvorin
seed=${PALVORIN_DEMO_SEED:-5}

ini=$dir/mysqllab.ini
[ -f "$ini" ] || { echo "demo-site.sh: $ini is missing" >&2; exit 1; }
value() { sed -n "s/^$1=//p" "$ini" | head -1 | tr -d '\r'; }
host=$(value HOST); user=$(value USER); password=$(value PASSWORT); port=$(value PORT)
[ -n "$port" ] || port=3306

# The password reaches the client through an option file only we can read.
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
optquote() { printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g')"; }
umask 077
{
  echo "[client]"
  echo "host=$(optquote "$host")"
  echo "port=$port"
  echo "user=$(optquote "$user")"
  echo "password=$(optquote "$password")"
} >"$work/client.cnf"
umask 022
sql() { mariadb --defaults-extra-file="$work/client.cnf" --default-character-set=utf8mb4 -N tarvask "$@"; }
# A text as a double-quoted SQL literal.
lit() { printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g')"; }

data=$dir/daten
samples=$dir/quelle/proben
analyses=$dir/quelle/analysen
addresses=$dir/quelle/adressen
stablebook=$dir/quelle/stallbuch
export_root=$dir/export

# 1. Directories, unless the site has a data path already.
if [ "$(sql -e 'select count(*) from verzeichnisse where DatenID=14')" = 0 ]; then
  mkdir -p "$data" "$samples" "$analyses" "$export_root"
  sql <<SQL
insert into verzeichnisse (bezeichnung, pfad, folge, Datenformat, DateiEXT, Alias, DatenID, MitVerz) values
("Programm", $(lit "$dir"), 1, "", "", "PROG", 13, "N"),
("Daten", $(lit "$data"), 1, "", "", "DATEN", 14, "N"),
("Export", $(lit "$export_root"), 1, "", "", "EXPORT", 15, "N"),
("Probendaten", $(lit "$samples"), 1, "ADIS", "*.mkg;*.ads", "MKG", 1, "N"),
("Analysen", $(lit "$analyses"), 1, "CS83", "*.TXT;*.msc", "MSC", 2, "N");
SQL
  echo "Demo directories under $dir"
fi

# Address and stable-book sources, unless the site has them.
if [ "$(sql -e 'select count(*) from verzeichnisse where DatenID in (4,7)')" = 0 ]; then
  mkdir -p "$addresses" "$stablebook"
  sql <<SQL
insert into verzeichnisse (bezeichnung, pfad, folge, Datenformat, DateiEXT, Alias, DatenID, MitVerz) values
("Adressen", $(lit "$addresses"), 1, "", "", "ADR", 7, "N"),
("Stallbuch", $(lit "$stablebook"), 1, "ADIS", "", "STB", 4, "N");
SQL
fi

# Every third farm gets its results on paper, every fifth by fax: their
# address sheets and animal lists make the export print. Run again after the
# import, whose address files rewrite the farms' addresses and fax numbers.
paper_and_fax() {
  sql <<'SQL'
update stamm_adr set Art="1" where EDVNR % 3 = 0;
update stamm_adr set Art="F", FAX=concat("0711 ", 4700 + EDVNR % 100) where EDVNR % 5 = 0;
update stamm_adr set Anschrift1=KURZBEZ, Anschrift2=concat("Hofstraße ", EDVNR % 40 + 1),
  Anschrift3=concat("12345 ", ORT) where Art in ("1", "F");
SQL
}

never_imported() { [ "$(sql -e 'select BlockNr<=1 and ImportNr<=1 from konst')" = 1 ]; }
empty_dir() { [ -z "$(ls -A "$1" 2>/dev/null)" ]; }

# 2. A delivery with its master data, unless there is master data already.
if [ "$(sql -e 'select count(*) from stamm_adr')" = 0 ] && never_imported \
   && empty_dir "$samples" && empty_dir "$analyses"; then
  [ -x "$gendata" ] || { echo "demo-site.sh: $gendata is not built" >&2; exit 1; }
  mkdir -p "$samples" "$analyses"
  "$gendata" --out "$samples" --msc "$analyses" --master "$work/master.sql" --seed "$seed" \
    --farms 16 --samples 12 --today "$(date +%Y%m%d)" --faults 300 --broken 0 --msc-faults 5 \
    --addresses "$addresses" --stb "$stablebook"
  sql <"$work/master.sql"
  paper_and_fax
fi

# 3. The unattended import of what waits in the source directories.
if never_imported && ! empty_dir "$samples"; then
  if [ -x "$app" ]; then
    echo "Importing the demo delivery (palvorin -i)"
    rc=0
    PALVORIN_HOME=$dir "$app" -i || rc=$?
    [ "$rc" = 0 ] || { echo "demo-site.sh: the import ended with status $rc (see $dir/palvorin-auto.log)" >&2; exit "$rc"; }
    paper_and_fax
  else
    echo "The demo delivery waits in $dir/quelle; press \"&Import\" in the station."
  fi
fi

sql -e 'select concat("Betrieb  Fertig = ", count(distinct if(status_betr=0, block, null)),
  " / Warten = ", count(distinct if(status_betr between 10 and 20, block, null)),
  " / Fehler = ", count(distinct if(status_betr between 30 and 50, block, null)),
  " / MSC Ohne = ", count(distinct if(status_betr is null, block, null))) from work_batch_neu'
