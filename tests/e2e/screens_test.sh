#!/usr/bin/env bash
# Starts both shipped programs where the screen is not the usual one, as a
# player on such a machine would:
# - X screens of 16, 24 and 30 bits a pixel (SDL has no window framebuffer
#   for 30 bits): the title must be seen, and Escape must end with 0;
# - the OpenGL program where OpenGL is broken (indirect GLX, as over ssh; a
#   Mesa driver folder with no driver in it): it must fall back to the
#   software renderer, show the title and end with 0 on Escape;
# - no display at all (no DISPLAY, so SDL would pick its invisible offscreen
#   driver; an SDL_VIDEODRIVER that does not exist; a DISPLAY or a
#   WAYLAND_DISPLAY with nothing behind it, XDG_RUNTIME_DIR unset as under
#   su): one line on standard error saying why and naming the display that
#   did not answer, exit code 1, and "scores.txt" byte for byte as it was.
#
#   bash tests/e2e/screens_test.sh <build folder>
#
# Every case runs at once on its own Xvfb and its own copy of the game
# folder; screenshots and output stay in <build folder>/e2e-screens, one
# folder per case (title.png, stdout.txt, stderr.txt, log.txt; and
# stderr-inconclusive.txt where a run had to be made again because its leak
# check could not be made).
set -uo pipefail

BUILD=$(cd "${1:?usage: screens_test.sh <build folder>}" && pwd) || exit 1
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

source "$HERE/lib/report.sh"
source "$HERE/lib/screen.sh"
source "$HERE/lib/images.sh"
source "$HERE/lib/leak_check.sh"

GAME="$BUILD/game"
ART="$BUILD/e2e-screens" # beside e2e-artifacts, which the play test clears when it starts
SLOW=${E2E_SCREEN_TIMEOUT:-240} # seconds allowed for the title to appear
QUICK=30                        # seconds allowed for a program without a display to end
LSAN="suppressions=$HERE/lib/lsan.supp:print_suppressions=0"

CASE_PIDS=()
WORK_DIRS=()

cleanup() {
  local p d
  for p in "${CASE_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  for d in "${WORK_DIRS[@]}"; do rm -rf "$d"; done
}
trap cleanup EXIT

#---- one case: a copy of the game, perhaps an X server ---------------------------

# Each case runs in a subshell of its own, so its failed checks are handed
# back through its folder (failures.txt) and its log printed at the end.
case_begin() {
  OUT="$ART/$1"
  rm -rf "$OUT" && mkdir -p "$OUT" || exit 1
  exec >"$OUT/log.txt" 2>&1
  E2E_FAILURES=()
  STARTED=()
  trap case_end EXIT
}

case_end() {
  local p
  for ((p = ${#STARTED[@]} - 1; p >= 0; p--)); do stop_program "${STARTED[p]}"; done
  [ ${#E2E_FAILURES[@]} -eq 0 ] || printf '%s\n' "${E2E_FAILURES[@]//$'\n'/ | }" >"$OUT/failures.txt"
}

# copy_game <program> <work>: the program, its files and the delivered
# "scores.txt" in <work>/game.
copy_game() {
  mkdir -p "$2/game" && cp "$GAME/$1" "$GAME/scores.txt" "$2/game/" && cp -r "$GAME/gfx" "$GAME/sound" "$2/game/"
}

# start_x <depth>: a private Xvfb of 1024 x 768 at that depth on a free
# display, which the server picks. Servers starting at the same moment can
# still pick the same number, so they start one at a time, each answering
# before the next starts. -noreset: a server resets when its last client
# leaves, and a program connecting meanwhile (while xdotool polls for its
# window) would be turned away.
start_x() {
  local fifo="$WORK/displayfd" number=""
  mkfifo "$fifo" || return 1
  exec 9>>"$ART/xvfb.lock"
  flock 9
  Xvfb -displayfd 3 -screen 0 "1024x768x$1" -nolisten tcp -noreset 3>"$fifo" 9>&- >"$OUT/xvfb.txt" 2>&1 &
  STARTED+=("$!")
  read -r -t 30 number <"$fifo"
  [ -n "$number" ] && DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1
  local rc=$?
  flock -u 9
  exec 9>&-
  [ $rc -eq 0 ] && export DISPLAY=":$number"
}

# start_program <program> [VAR=value...]: the copied program, from its folder.
start_program() {
  local prog=$1
  shift
  # shellcheck disable=SC2163 # the arguments are VAR=value pairs
  (cd "$WORK/game" && export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="$LSAN" "$@" &&
    exec "./$prog" >"$OUT/stdout.txt" 2>"$OUT/stderr.txt") &
  PID=$!
  STARTED+=("$PID")
}

# title_run <label> <program> [VAR=value...]: starts the program, waits
# for the title and presses Escape; sets EXIT_CODE, or fails when a step
# cannot be done (the failure is recorded).
title_run() {
  local label=$1 prog=$2 wid
  shift 2
  start_program "$prog" "$@"
  if ! wid=$(find_window "$PID" "$SLOW"); then
    check_fail "$label: no window appeared on $DISPLAY (X server answering: $(xdotool getdisplaygeometry 2>&1); stderr: $(head -c 600 "$OUT/stderr.txt"))"
    return 1
  fi
  focus_window "$wid" || log "$label: windowfocus failed"
  if ! wait_for_screen "$OUT/title.png" "$SLOW" "$PID" looks_like "$EXPECTED_TITLE" 0.1; then
    check_fail "$label: the title screen was not seen (last screen: $OUT/title-timeout.png; stderr: $(head -c 600 "$OUT/stderr.txt"))"
    return 1
  fi
  check_ok "$label: the title is seen"
  press Escape
  if ! wait_exit "$PID" 60; then
    check_fail "$label: the program goes on 60 s after Escape on the title screen"
    return 1
  fi
}

# title_case <label> <depth> <program> [VAR=value...]: the title is seen on
# an X screen of that depth and Escape ends the program with 0. A run whose
# leak check LeakSanitizer could not make (lib/leak_check.sh) says nothing
# about leaks: the program runs once more, and that run must pass.
title_case() {
  local label=$1 depth=$2
  shift 2
  case_begin "$label"
  if ! start_x "$depth"; then
    check_fail "$label: Xvfb at depth $depth did not start (see $OUT/xvfb.txt)"
    exit
  fi
  title_run "$label" "$@" || exit
  if leak_check_inconclusive "$EXIT_CODE" "$OUT/stderr.txt"; then
    mv "$OUT/stderr.txt" "$OUT/stderr-inconclusive.txt"
    log "$label: LeakSanitizer failed in its own helper at exit, so this run's leak check is inconclusive ($(head -n 1 "$OUT/stderr-inconclusive.txt")); running it once more"
    title_run "$label" "$@" || exit
  fi
  if [ "$EXIT_CODE" != 0 ]; then
    check_fail "$label: Escape on the title ended the program with exit code $EXIT_CODE (stderr: $(head -c 600 "$OUT/stderr.txt"))"
  else
    check_ok "$label: Escape ends it with 0"
  fi
  if grep -q 'X Error' "$OUT"/stderr*.txt; then
    check_fail "$label: an X error was printed: $(grep -h -A 3 'X Error' "$OUT"/stderr*.txt | head -n 4)"
  fi
}

# no_display_case <label> <program> <why> <env command...>: without a
# display the program says why in one line (its reason matching the regular
# expression <why>) and ends with 1 at once, "scores.txt" as it was.
no_display_case() {
  local label=$1 prog=$2 why=$3 lines
  shift 3
  case_begin "$label"
  cp "$WORK/game/scores.txt" "$OUT/scores-before.txt"
  (cd "$WORK/game" && exec "$@" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="$LSAN" \
    timeout -s KILL "$QUICK" "./$prog" >"$OUT/stdout.txt" 2>"$OUT/stderr.txt")
  EXIT_CODE=$?
  case $EXIT_CODE in
    1) check_ok "$label: exit code 1" ;;
    137) check_fail "$label: still running after $QUICK s without a display" ;;
    *) check_fail "$label: exit code $EXIT_CODE, expected 1" ;;
  esac
  lines=$(cat "$OUT/stdout.txt" "$OUT/stderr.txt")
  if [ "$(wc -l <<<"$lines")" = 1 ] && [[ "$lines" =~ ^cannot\ open\ a\ display:\ (.+)$ ]] &&
    [[ "${BASH_REMATCH[1]}" =~ $why ]]; then
    check_ok "$label: said \"$lines\""
  else
    check_fail "$label: expected one line \"cannot open a display: <why>\", <why> matching /$why/; the program printed: $(head -c 600 <<<"$lines")"
  fi
  if cmp -s "$OUT/scores-before.txt" "$WORK/game/scores.txt"; then
    check_ok "$label: scores.txt unchanged"
  else
    check_fail "$label: scores.txt changed (compare $OUT/scores-before.txt with the copy's)"
  fi
}

# in_case <function> <label> <program> [args...]: runs `<function> <label>
# [args...]` in the background on a copy of the game of its own, holding the
# program.
in_case() {
  local fn=$1 label=$2 prog=$3 work
  shift 3
  work=$(mktemp -d "${TMPDIR:-/tmp}/cf-screens.XXXXXX") || { check_fail "$label: no work folder"; return; }
  WORK_DIRS+=("$work")
  copy_game "$prog" "$work" || { check_fail "$label: cannot copy the game folder"; return; }
  (WORK=$work && "$fn" "$label" "$@") &
  CASE_PIDS+=("$!")
  CASE_LABELS+=("$label")
}

#---- the cases -------------------------------------------------------------------

for tool in Xvfb xdotool xwd flock "$IM_CONVERT" "$IM_COMPARE"; do
  command -v "$tool" >/dev/null || { check_fail "missing tool: $tool"; report_and_exit; }
done
for f in cargo_flight_gl cargo_flight_d3d7 scores.txt gfx/misc/startup.png; do
  [ -e "$GAME/$f" ] || { check_fail "missing from the game folder: $GAME/$f"; report_and_exit; }
done
mkdir -p "$ART" || exit 1
EXPECTED_TITLE="$ART/expected-title.png"
expected_screen "$GAME/gfx/misc/startup.png" "$EXPECTED_TITLE" || { check_fail "cannot make $EXPECTED_TITLE"; report_and_exit; }
NO_DRIVERS=$(mktemp -d "${TMPDIR:-/tmp}/cf-no-gl-drivers.XXXXXX") && WORK_DIRS+=("$NO_DRIVERS")
# A runtime folder with no Wayland display in it.
NO_RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/cf-no-runtime.XXXXXX") && WORK_DIRS+=("$NO_RUNTIME")
# An X display with no server behind it.
DEAD=190
while DISPLAY=":$DEAD" xdotool getdisplaygeometry >/dev/null 2>&1; do DEAD=$((DEAD + 1)); done
CASE_LABELS=()

GL=cargo_flight_gl
for depth in 16 24 30; do
  for prog in cargo_flight_d3d7 $GL; do
    in_case title_case "$prog-depth$depth" $prog $depth $prog
  done
done
in_case title_case $GL-indirect-glx $GL 24 $GL LIBGL_ALWAYS_INDIRECT=1
in_case title_case $GL-no-gl-driver $GL 24 $GL LIBGL_DRIVERS_PATH="$NO_DRIVERS"
UNSET=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR)
for prog in cargo_flight_d3d7 $GL; do
  in_case no_display_case $prog-no-display $prog $prog '\(is DISPLAY set\?\)$' "${UNSET[@]}"
  in_case no_display_case $prog-unknown-video-driver $prog $prog 'nonexistent' "${UNSET[@]}" SDL_VIDEODRIVER=nonexistent
  in_case no_display_case $prog-dead-x $prog $prog "^no X server answers on :$DEAD\$" "${UNSET[@]}" DISPLAY=":$DEAD"
  in_case no_display_case $prog-dead-wayland $prog $prog \
    '^no Wayland compositor can be reached on wayland-9 without XDG_RUNTIME_DIR$' "${UNSET[@]}" WAYLAND_DISPLAY=wayland-9
  in_case no_display_case $prog-dead-x-and-wayland $prog $prog \
    "^no X server answers on :$DEAD; no Wayland compositor answers on wayland-9\$" \
    "${UNSET[@]}" DISPLAY=":$DEAD" WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR="$NO_RUNTIME"
done

for i in "${!CASE_PIDS[@]}"; do
  wait "${CASE_PIDS[i]}"
  label=${CASE_LABELS[i]}
  sed "s/^/  [$label] /" "$ART/$label/log.txt" 2>/dev/null
  if [ -f "$ART/$label/failures.txt" ]; then
    while IFS= read -r line; do E2E_FAILURES+=("$line"); done <"$ART/$label/failures.txt"
  elif ! grep -q 'ok: ' "$ART/$label/log.txt" 2>/dev/null; then
    check_fail "$label: the case did not run (see $ART/$label)"
  fi
done
CASE_PIDS=()
report_and_exit
