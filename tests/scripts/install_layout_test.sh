#!/usr/bin/env bash
# scripts/install into a staging folder puts the program, the simulator, the desktop entry (both
# languages), the icon, the help (both languages) and the udev rule where a Linux desktop looks
# for them; and Help of the installed program, started in another folder on a real X display
# (Xvfb, driven with xdotool), opens the installed help of the interface's language.
#   tests/scripts/install_layout_test.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage KQ_INSTALL_BUILD=$build bash "$root/scripts/install" /usr/local >/dev/null ||
  { echo "FAIL: install"; exit 1; }
failures=0
for f in usr/local/bin/kq715-tuner usr/local/bin/kq715-sim \
         usr/local/share/applications/kq715-tuner.desktop \
         usr/local/share/icons/hicolor/256x256/apps/kq715-tuner.png \
         usr/local/share/kq715-tuner/help/EN_Help.html \
         usr/local/share/kq715-tuner/help/CH_Help.html \
         etc/udev/rules.d/70-kq715.rules; do
  [ -s "$stage/$f" ] || { echo "FAIL: $f not installed"; failures=$((failures + 1)); }
done
grep -q '<html lang="en"' "$stage/usr/local/share/kq715-tuner/help/EN_Help.html" ||
  { echo "FAIL: English help"; failures=$((failures + 1)); }
grep -q '<html lang="zh-CN"' "$stage/usr/local/share/kq715-tuner/help/CH_Help.html" ||
  { echo "FAIL: Chinese help"; failures=$((failures + 1)); }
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

# Help, chosen from the system menu of the installed program, as a user started it from the
# desktop: its current folder is not where it was installed. The desktop's opener (xdg-open) is
# one that notes what it was asked to open.
help_opens() {  # $1: language stored in the settings ("English" or "Chinese"); $2: expected file
  local work display wid xvfb program opened
  work=$(mktemp -d "$stage/run.XXXX")
  mkdir -p "$work/home" "$work/config" "$work/bin" "$work/elsewhere"
  printf '[DspMcu]\nLanguage=%s\n' "$1" >"$work/config/QT-RK550_PKWT-AV1.00_GB2312.exe.conf"
  printf '#!/bin/sh\necho "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  # Xvfb takes a free display itself and writes its number once it takes connections, which on
  # a busy machine may be seconds away; the wait ends early only when Xvfb is gone. -noreset: a
  # server resets whenever its last client leaves, and every search below is a client.
  # Now and then on a busy machine the program cannot reach a display Xvfb has just said it
  # serves, and ends at once ("could not connect to display"); the cause lies outside the
  # program, so that start alone is made again, with a new Xvfb, twice at most, and said.
  local attempt
  for attempt in 1 2 3; do
    Xvfb -displayfd 3 -screen 0 1400x800x24 -nolisten tcp -noreset 3>"$work/display" \
      >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    display=
    for _ in $(seq 1200); do
      [ "$(wc -l <"$work/display" 2>/dev/null)" = 1 ] && { display=$(cat "$work/display"); break; }
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$display" ] || echo "FAIL: Xvfb did not start ($1)"
    (cd "$work/elsewhere" && env -u QT_QPA_PLATFORM DISPLAY=":$display" QT_QPA_PLATFORM=xcb \
       HOME="$work/home" XDG_CONFIG_HOME="$work/config" PATH="$work/bin:$PATH" \
       KQ715_LOOPBACK_ONLY=1 \
       ASAN_OPTIONS=detect_leaks=0 "$stage/usr/local/bin/kq715-tuner" >"$work/out" 2>&1) &
    program=$!
    wid=
    # The window's wait ends early only when the program has ended.
    for _ in $(seq 600); do
      wid=$(DISPLAY=":$display" xdotool search --onlyvisible --name '^KQ715$' 2>/dev/null | head -n 1)
      [ -n "$wid" ] && break
      kill -0 "$program" 2>/dev/null || break
      sleep 0.2
    done
    [ -n "$wid" ] && break
    grep -q 'could not connect to display' "$work/out" && [ "$attempt" -lt 3 ] || break
    echo "note: the program could not reach Xvfb's display :$display ($1, start $attempt;" \
      "Xvfb $(kill -0 "$xvfb" 2>/dev/null && echo running || echo gone)); starting both again"
    cat "$work/xvfb.log"
    wait "$program" 2>/dev/null
    kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  done
  if [ -z "$wid" ]; then
    echo "FAIL: the installed program shows no window ($1)"; cat "$work/out"
    echo "Xvfb's output:"; cat "$work/xvfb.log"
  else
    sleep 1
    for _ in 1 2 3; do
      # The system menu button sits at (187, 3) dialog units, 30 x 12: its middle in pixels.
      DISPLAY=":$display" xdotool mousemove --window "$wid" 303 15 click 1
      # Its pop-up is the program's second window in sight.
      for _ in $(seq 50); do
        [ "$(DISPLAY=":$display" xdotool search --onlyvisible --name 'kq715-tuner|KQ715' 2>/dev/null |
             wc -l)" -ge 2 ] && break
        sleep 0.1
      done
      # Language, firmware update, help.
      DISPLAY=":$display" xdotool key Down Down Down Return
      for _ in $(seq 100); do [ -s "$work/opened" ] && break; sleep 0.1; done
      [ -s "$work/opened" ] && break
    done
  fi
  kill "$program" 2>/dev/null; wait "$program" 2>/dev/null
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  opened=$(cat "$work/opened" 2>/dev/null)
  if [ "$opened" != "file://$2" ]; then
    echo "FAIL: Help ($1) opened '$opened', not file://$2"; return 1
  fi
}
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  help=$stage/usr/local/share/kq715-tuner/help
  help_opens English "$help/EN_Help.html" || failures=$((failures + 1))
  help_opens Chinese "$help/CH_Help.html" || failures=$((failures + 1))
else
  echo "FAIL: Xvfb and xdotool (scripts/install-deps) run the installed program"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "install layout: all files in place, Help opens the installed help"
exit "$failures"
