#!/usr/bin/env bash
# A picture of the main window under a virtual display: prepares the local
# site (scripts/setup-site.sh), starts the station on Xvfb, logs in as the
# site's first writer, writes the screen to a PNG file and closes the station
# with ALT+Q so that the login is released.
#   scripts/screenshot.sh [OUT.png]      default /tmp/palvorin-window.png
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/palvorin-window.png}
need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
if ((${#need[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
app=${PALVORIN_BUILD_DIR:-$top/build}/src/app/palvorin
[ -x "$app" ] || "$top/scripts/build.sh"
export PALVORIN_HOME=${PALVORIN_HOME:-$top/local/site}
"$top/scripts/setup-site.sh" >/dev/null
pwfile=$PALVORIN_HOME/first-writer.txt
user=$(sed -n 's/^Benutzer: //p' "$pwfile")
pw=$(sed -n 's/^Passwort: //p' "$pwfile")

work=$(mktemp -d)
xpid=""; apid=""
cleanup() {
  [ -n "$apid" ] && kill "$apid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:${PALVORIN_SCREEN_DISPLAY:-97}
Xvfb "$display" -screen 0 1400x900x24 -fbdir "$work" -nolisten tcp >/dev/null 2>&1 &
xpid=$!
export DISPLAY=$display
for _ in $(seq 1 50); do [ -f "$work/Xvfb_screen0" ] && break; sleep 0.1; done

# A user directory of its own: the lock file of this run stays out of $HOME.
mkdir -p "$work/user"
"$app" station "$work/user" >"$work/app.log" 2>&1 &
apid=$!

window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1; }
dlg=$(window "Paßwort-Abfrage")
xdotool windowfocus --sync "$dlg"
xdotool type --delay 20 "$user"
xdotool key Tab
xdotool type --delay 20 "$pw"
xdotool key Return
main=$(window "^Laborverarbeitung$")
xdotool windowfocus --sync "$main"
sleep 2

python3 - "$work/Xvfb_screen0" "$out" <<'PY'
# XWD (ZPixmap, 24/32 bits) to PNG with the standard library only.
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
hdr = struct.unpack('>25I', data[:100])
header_size, width, height, bpp, bpl, ncolors = hdr[0], hdr[4], hdr[5], hdr[11], hdr[12], hdr[19]
byte_order = hdr[7]
pix = data[header_size + ncolors * 12:]
rows = []
step = bpp // 8
for y in range(height):
    line = pix[y * bpl:y * bpl + width * step]
    out = bytearray(b'\0')
    for x in range(0, len(line), step):
        px = line[x:x + step]
        b, g, r = (px[0], px[1], px[2]) if byte_order == 0 else (px[-1], px[-2], px[-3])
        out += bytes((r, g, b))
    rows.append(bytes(out))
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
PY

# Close as an operator would, so the login mark is released.
xdotool key alt+q
for _ in $(seq 1 50); do kill -0 "$apid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$apid" 2>/dev/null; then echo "the station did not close; see $work/app.log" >&2; exit 1; fi
apid=""
echo "Screenshot: $out"
