# The X side of the end-to-end run: the program's window, screenshots and keys.
# No window manager runs under xvfb-run, so windows are found by the
# program's process id and focused with `windowfocus` (windowactivate needs a
# window manager). ImageMagick is named by full path: another `convert` may
# stand earlier in PATH.

IM_CONVERT=/usr/bin/convert
IM_COMPARE=/usr/bin/compare

# shot <out.png>: the whole X screen.
shot() {
  local tmp="$1.xwd"
  xwd -root -silent >"$tmp" && "$IM_CONVERT" "xwd:$tmp" "$1"
  local rc=$?
  rm -f "$tmp"
  return $rc
}

# alive <pid>: true while the process runs (and is not a zombie).
alive() {
  kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" != "Z" ]
}

# find_window <pid> <timeout s>: prints the id of the program's visible
# window once it is mapped. Fails when the process ends or time runs out.
find_window() {
  local pid=$1 limit=$(($(date +%s) + $2)) wid
  while [ "$(date +%s)" -lt "$limit" ]; do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1)
    if [ -n "$wid" ]; then
      echo "$wid"
      return 0
    fi
    alive "$pid" || return 1
    sleep 0.5
  done
  return 1
}

# focus_window <wid>: gives the window the keyboard focus.
focus_window() {
  timeout 30 xdotool windowfocus --sync "$1" >/dev/null 2>&1
}

# press <key...>: one press and release of each key, in order, with a pause
# long enough that the game sees each as a separate press.
press() {
  xdotool key --delay 150 "$@"
}

# hold <key> <seconds>: holds the key down. The X server's auto-repeat sends
# repeated key-down events meanwhile, which the game must not count as presses.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# wait_for_screen <out.png> <timeout s> <pid> <predicate> [args...]:
# screenshots until `predicate <shot> args...` holds, then keeps that shot
# as <out.png>. On timeout, or when the program ends first, the last shot is
# kept as <out>-timeout.png and the call fails.
wait_for_screen() {
  local out=$1 limit=$(($(date +%s) + $2)) pid=$3
  shift 3
  local tmp="${out%.png}-poll.png"
  while [ "$(date +%s)" -lt "$limit" ]; do
    if shot "$tmp" && "$@" "$tmp"; then
      mv "$tmp" "$out"
      return 0
    fi
    alive "$pid" || break
    sleep 0.5
  done
  [ -f "$tmp" ] && mv "$tmp" "${out%.png}-timeout.png"
  return 1
}

# wait_exit <pid> <timeout s>: waits for the program (a child of this shell,
# so not from a subshell) to end and sets EXIT_CODE; fails on timeout.
wait_exit() {
  local pid=$1 limit=$(($(date +%s) + $2))
  while alive "$pid"; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.5
  done
  EXIT_CODE=0
  wait "$pid" || EXIT_CODE=$?
}

# stop_program <pid>: ends a program that the run started and that is still
# running after a failure.
stop_program() {
  alive "$1" || return 0
  kill "$1" 2>/dev/null
  sleep 2
  alive "$1" && kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null || true
}
