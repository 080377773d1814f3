#!/usr/bin/env bash
# `cmake --install` into a staging folder puts the program, the simulator, the desktop entry (both
# languages), the icon and the udev rule where a Linux desktop looks for them.
#   tests/scripts/install_layout_test.sh BUILD_DIR
set -uo pipefail
build=${1:?build folder}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr/local >/dev/null || { echo "FAIL: install"; exit 1; }
failures=0
for f in usr/local/bin/kq715-tuner usr/local/bin/kq715-sim \
         usr/local/share/applications/kq715-tuner.desktop \
         usr/local/share/icons/hicolor/256x256/apps/kq715-tuner.png \
         etc/udev/rules.d/70-kq715.rules; do
  [ -s "$stage/$f" ] || { echo "FAIL: $f not installed"; failures=$((failures + 1)); }
done
[ -x "$stage/usr/local/bin/kq715-tuner" ] || { echo "FAIL: program not executable"; failures=$((failures + 1)); }
desktop=$stage/usr/local/share/applications/kq715-tuner.desktop
for key in '^Name=' '^Name\[zh_CN\]=' '^Exec=kq715-tuner$' '^Icon=kq715-tuner$'; do
  grep -q "$key" "$desktop" || { echo "FAIL: desktop entry lacks $key"; failures=$((failures + 1)); }
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || failures=$((failures + 1))
fi
icon=$stage/usr/local/share/icons/hicolor/256x256/apps/kq715-tuner.png
if ! python3 - "$icon" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
w, h = struct.unpack('>II', data[16:24])
assert (w, h) == (256, 256), (w, h)
PY
then echo "FAIL: icon is not a 256x256 PNG"; failures=$((failures + 1)); fi
grep -q 'ATTRS{idVendor}=="0483", ATTRS{idProduct}=="5750"' "$stage/etc/udev/rules.d/70-kq715.rules" ||
  { echo "FAIL: udev rule"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "install layout: all files in place"
exit "$failures"
