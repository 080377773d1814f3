#!/usr/bin/env bash
# The program started against the simulator on the offscreen platform: it comes online against
# the simulator that was started for it, and no simulator is left behind when the program ends by
# itself, when the script gets Ctrl+C (SIGINT to the whole process group), or when the port asked
# for is busy.
#   tests/scripts/with_simulator_test.sh BUILD_DIR     scripts/with-simulator over a built folder
#   tests/scripts/with_simulator_test.sh --run         scripts/run --simulator itself, as a
#                                                      newcomer starts it (builds build/release)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--run" ]; then
  build=$root/build/release
  launch=(bash "$root/scripts/run" --simulator)
  launch_port=(bash "$root/scripts/run" --sim-port)  # the port follows
  # Built first, so that the waits below time the start, not the build.
  bash "$root/scripts/run" --build-only --simulator || exit 1
  # A second run finds every package installed and says nothing about them.
  deps=$(bash "$root/scripts/install-deps" 2>&1)
  [ -z "$deps" ] || { echo "FAIL: install-deps spoke on a second run: $deps" >&2; exit 1; }
else
  build=$(cd "${1:?build folder}" && pwd)
  launch=(bash "$root/scripts/with-simulator" "$build" -- "$build/kq715-tuner")
  launch_port=()
fi
export QT_QPA_PLATFORM=offscreen KQ715_LOOPBACK_ONLY=1
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config HOME=$work
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Waits up to $2 seconds for the file $1 to hold the text $3.
wait_for() {
  for _ in $(seq $(($2 * 10))); do grep -q "$3" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
sim_pids() { pgrep -f "^$build/kq715-sim --port" || true; }
[ -z "$(sim_pids)" ] || { echo "a simulator of this build is already running" >&2; exit 1; }

# Starts the wrapper in a process group of its own and waits for the processor to come online.
start() {
  out=$work/out.$1
  # A terminal's Ctrl+C reaches a script whose SIGINT is not ignored; a background job of this
  # script would have it ignored, so the wrapper starts with the default disposition.
  python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execvp(sys.argv[1], sys.argv[1:])' "${launch[@]}" >"$out" 2>&1 &
  wrapper=$!
  if ! wait_for "$out" 120 "processor online"; then
    fail "$1: the program did not come online"; cat "$out" >&2
  fi
  [ -n "$(sim_pids)" ] || fail "$1: no simulator running while the program runs"
}
finish() {
  for _ in $(seq 100); do kill -0 "$wrapper" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$wrapper" 2>/dev/null && { fail "$1: the script did not end"; kill -KILL -- -"$wrapper"; }
  wait "$wrapper" 2>/dev/null
  local left; left=$(sim_pids)
  [ -z "$left" ] || { fail "$1: simulator left running ($left)"; kill -KILL $left; }
}

# 1. The window goes (the program ends by itself).
start closed
pkill -TERM -f "^$build/kq715-tuner$"
finish closed

# 2. Ctrl+C in the terminal: SIGINT to the whole group.
start ctrl-c
kill -INT -- -"$wrapper"
finish ctrl-c

# 3. A port asked for that is busy is refused with a message, and nothing is started.
python3 -c 'import socket,sys,time
s=socket.socket(); s.bind(("127.0.0.1",0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(60)' >"$work/port" &
holder=$!
wait_for "$work/port" 10 "[0-9]" || fail "busy: no port held"
busy=$(cat "$work/port")
if [ ${#launch_port[@]} -gt 0 ]; then
  "${launch_port[@]}" "$busy" >"$work/out.busy" 2>&1
else
  bash "$root/scripts/with-simulator" "$build" --port "$busy" -- "$build/kq715-tuner" >"$work/out.busy" 2>&1
fi
status=$?
kill "$holder" 2>/dev/null
[ "$status" -ne 0 ] || fail "busy: the script went on with a busy port"
grep -q "port $busy is busy" "$work/out.busy" || { fail "busy: no message"; cat "$work/out.busy" >&2; }
grep -q "processor online" "$work/out.busy" && fail "busy: the program was started"
[ -z "$(sim_pids)" ] || fail "busy: simulator left running"

[ "$failures" -eq 0 ] && echo "with-simulator: all cases passed"
exit "$failures"
