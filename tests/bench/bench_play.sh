#!/usr/bin/env bash
# The play benchmark: what the real programs cost while someone plays them.
# Each program is started under a private Xvfb, left on the title screen,
# then flown with real key events, and measured from outside:
#
#   launch ms   from exec to the moment the first frame with picture in it
#               (the finished title screen: every earlier frame is black)
#               has been handed to the screen, from the frame probe's log;
#               a screenshot taken then is kept (title.png) to check it by eye
#   CPU% title  CPU of the whole process, all threads (utime + stime in
#               /proc/PID/stat), over TITLE s on the title, in % of one core
#   CPU% play   the same over PLAY s of flight
#   X CPU%      the X server's CPU over the same flight
#   RSS MB      peak resident memory (VmHWM) at the end of the flight
#   fps, p99 ms frames shown a second in the flight and the 99th percentile
#               of the intervals between them, from the frame probe, which is
#               preloaded into the program and notes the time of every SDL
#               present (tests/bench/frame_probe.c)
#
# Runs: both programs at 1024x768; at 1920x1080 (letterboxed) without a window
# manager and under openbox, with screenshots of the title and the flight; and
# the software program with SDL's hints for a renderer without OpenGL, as a
# reference line. Sound goes to SDL's dummy driver (no sound card here): the
# mixer runs, nothing is played.
#
# Below a run's row, each of its figures that has a target (TARGETS) is
# judged, one line each, in the form every benchmark prints:
#   <figure>  [target <condition>: met]   or   ... missed]
# A run that failed, or whose program ended before the flight was over, has
# its targets missed. The script exits 1 when a run failed, else 0.
#
#   bash tests/bench/bench_play.sh [game folder] [output folder]
#
# The game folder defaults to build/bench/game, the output folder to
# play-bench/ beside it (one folder per run: frame log, screenshots, output).
# The probe is looked for in tests/ beside the game folder (the benchmark
# build makes it), or named by CF_FRAME_PROBE. BENCH_TITLE_SECONDS and
# BENCH_PLAY_SECONDS shorten the windows for a quick try; BENCH_PLAY_RUNS
# picks runs by number (1-7, as in the table, e.g. "1 2").
set -uo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
GAME=$(cd "${1:-$ROOT/build/bench/game}" && pwd) || exit 1
OUT=${2:-$(dirname "$GAME")/play-bench}
mkdir -p "$OUT" && OUT=$(cd "$OUT" && pwd) || exit 1
PROBE=${CF_FRAME_PROBE:-$(dirname "$GAME")/tests/frame_probe.so}
TITLE_SECONDS=${BENCH_TITLE_SECONDS:-8}
PLAY_SECONDS=${BENCH_PLAY_SECONDS:-20}
LOAD_SECONDS=4 # from Enter to a flight under way: the loading screen and the level's assets
START_TIMEOUT=60
TICK=$(getconf CLK_TCK)

# The targets: "<runs> <figure> <at_most|at_least> <limit> <condition>". The
# figures are those of the row: launch (ms), title and play (CPU of the whole
# process, all threads, % of one core), rss (peak MB), fps and p99 (ms).
TARGETS=(
  "1 launch at_most 300 at most 300 ms"
  "1 title at_most 5 at most 5 % of one core"
  "1 play at_most 10 at most 10 % of one core"
  "1 fps at_least 59.5 60 frames a second (59.5 or more)"
  "1 p99 at_most 18 at most 18 ms"
  "1,3,5 rss at_most 100 at most 100 MB"
  "3,5 launch at_most 300 at most 300 ms"
  "3,5 play at_most 20 at most 20 % of one core"
  "2 play at_most 150 at most 150 % of one core"
)
declare -A FIGURE_NAMES FIGURES
FIGURE_NAMES=([launch]="launch ms" [title]="CPU% on the title" [play]="CPU% in play" [rss]="peak RSS MB"
  [fps]="frames a second" [p99]="p99 frame interval ms")
FAILED_RUNS=()

source "$ROOT/tests/e2e/lib/screen.sh" # shot, alive, find_window, focus_window, hold

STARTED_PIDS=()
WORK_DIRS=()
# cleanup: ends what the run started, the last started first (the program,
# then openbox, then Xvfb), each given two seconds to end by itself.
cleanup() {
  local i p
  for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
    p=${STARTED_PIDS[i]}
    kill "$p" 2>/dev/null
    for _ in $(seq 20); do alive "$p" || break; sleep 0.1; done
    alive "$p" && kill -9 "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  STARTED_PIDS=()
  for i in "${WORK_DIRS[@]}"; do rm -rf "$i"; done
  WORK_DIRS=()
}
trap cleanup EXIT
trap 'exit 130' INT TERM

note() { echo "   $*" >&2; }

#---- measuring from /proc -----------------------------------------------------

# cpu_ticks <pid>: utime + stime of every thread of the process, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) } # the name in parentheses may hold spaces
  awk '{ print $12 + $13 }' <<<"$stat" # fields 14 and 15 counted from the pid
}

peak_rss_kb() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null
}

# cpu_percent <ticks before> <ticks after> <seconds>: % of one core.
cpu_percent() {
  awk -v a="$1" -v b="$2" -v s="$3" -v t="$TICK" 'BEGIN { printf "%.1f", (b - a) / t / s * 100 }'
}

elapsed() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'
}

#---- the frame log --------------------------------------------------------------

# launch_ms <log>: exec to the first frame with picture in it, or nothing.
launch_ms() {
  awk '$1 == "exec" { e = $2 } $1 == "title" { t = $2 } END { if (e && t) printf "%.0f", (t - e) / 1000 }' "$1"
}

# frame_figures <log> <from> <to>: "<fps> <p99 ms> <longest ms> <frames>" of
# the presents between two wall-clock times ($EPOCHREALTIME).
frame_figures() {
  local log=$1 from=$2 to=$3 fps intervals
  read -r fps intervals < <(awk -v from="$from" -v to="$to" '
    $1 == "clock" { from_us = from * 1e6 - $2 + $3; to_us = to * 1e6 - $2 + $3; next }
    NF != 1 { next }
    $1 >= from_us && $1 <= to_us { if (n == 0) first = $1; last = $1; n++ }
    END { if (n > 1) printf "%.1f %d\n", (n - 1) / ((last - first) / 1e6), n; else print "- 0" }' "$log")
  awk -v from="$from" -v to="$to" '
    $1 == "clock" { from_us = from * 1e6 - $2 + $3; to_us = to * 1e6 - $2 + $3; next }
    NF != 1 { next }
    $1 >= from_us && $1 <= to_us { if (seen) print ($1 - prev) / 1000; prev = $1; seen = 1 }' "$log" |
    sort -g | awk -v fps="$fps" -v n="$intervals" '
      { v[NR] = $1 }
      END {
        if (NR == 0) { print fps, "-", "-", n; exit }
        k = int(NR * 0.99); if (k < NR * 0.99) k++; if (k < 1) k = 1
        printf "%s %.1f %.1f %d\n", fps, v[k], v[NR], n
      }'
}

#---- X servers and programs ------------------------------------------------------

# start_x <WxH>: a private Xvfb on a free display. Sets DISPLAY and XVFB_PID.
start_x() {
  local fifo=$WORK/displayfd number=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >"$RUN_OUT/xvfb.txt" 2>&1 &
  XVFB_PID=$!
  STARTED_PIDS+=("$XVFB_PID")
  read -r -t 30 number <"$fifo"
  [ -n "$number" ] || { note "Xvfb did not start (see $RUN_OUT/xvfb.txt)"; return 1; }
  export DISPLAY=":$number"
}

# start_openbox: the window manager on DISPLAY, ready once it owns the screen.
start_openbox() {
  openbox >"$RUN_OUT/openbox.txt" 2>&1 &
  STARTED_PIDS+=("$!")
  local limit=$((SECONDS + 20))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ $SECONDS -lt $limit ] || { note "openbox did not start (see $RUN_OUT/openbox.txt)"; return 1; }
    sleep 0.2
  done
}

# start_program <program> [VAR=value...]: the program from a copy of the game
# folder, with the probe preloaded. Sets PID.
start_program() {
  local prog=$1
  shift
  cp "$GAME/$prog" "$GAME/scores.txt" "$WORK/game/" && cp -r "$GAME/gfx" "$GAME/sound" "$WORK/game/" || return 1
  # shellcheck disable=SC2163 # the arguments are VAR=value pairs
  (cd "$WORK/game" &&
    export SDL_AUDIODRIVER=dummy CF_FRAME_LOG="$RUN_OUT/frames.log" "$@" &&
    export LD_PRELOAD="$PROBE" CF_FRAME_EXEC_REALTIME=$EPOCHREALTIME &&
    exec "./$prog" >"$RUN_OUT/stdout.txt" 2>"$RUN_OUT/stderr.txt") &
  PID=$!
  STARTED_PIDS+=("$PID")
}

# wait_for_title: until the probe has seen the first frame with picture in it.
wait_for_title() {
  local limit=$((SECONDS + START_TIMEOUT))
  until grep -q '^title ' "$RUN_OUT/frames.log" 2>/dev/null; do
    alive "$PID" || { note "the program ended before its title (see $RUN_OUT/stderr.txt)"; return 1; }
    [ $SECONDS -lt $limit ] || { note "no title within $START_TIMEOUT s"; return 1; }
    sleep 0.05
  done
}

# flight <seconds>: arrows held in turn, so the ship climbs, drifts both ways
# and stays in the air for the whole flight. Keys held for wall-clock times
# land on slightly different frames from run to run, so flights differ a
# little; the ship still flies over the same first level.
flight() {
  local end=$((SECONDS + $1))
  while [ $SECONDS -lt $end ]; do
    hold Up 0.5
    hold Left 0.4
    hold Up 0.3
    hold Right 0.4
    sleep 0.4
  done
}

# measure <action...>: runs the action, then sets CPU_PROG and CPU_X
# (% of one core) over the time it took.
measure() {
  local p0 x0 t0 p1 x1 t1
  p0=$(cpu_ticks "$PID") x0=$(cpu_ticks "$XVFB_PID") t0=$EPOCHREALTIME
  "$@"
  p1=$(cpu_ticks "$PID") x1=$(cpu_ticks "$XVFB_PID") t1=$EPOCHREALTIME
  CPU_PROG=$(cpu_percent "$p0" "$p1" "$(elapsed "$t0" "$t1")")
  CPU_X=$(cpu_percent "$x0" "$x1" "$(elapsed "$t0" "$t1")")
  FROM=$t0 TO=$t1
}

# run <no.> <program> <screen> <wm> [VAR=value...]: one row of the table.
run() {
  local no=$1 prog=$2 screen=$3 wm=$4 label
  shift 4
  if [ -n "${BENCH_PLAY_RUNS:-}" ] && ! [[ " $BENCH_PLAY_RUNS " == *" $no "* ]]; then return; fi
  label="$no-$prog-$screen-$wm"
  [ $# -gt 0 ] && label+="-hints"
  RUN_OUT="$OUT/$label"
  rm -rf "$RUN_OUT" && mkdir -p "$RUN_OUT"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/cf-bench-play.XXXXXX") && WORK_DIRS+=("$WORK") && mkdir -p "$WORK/game"
  local row="- - - - - - -" launch cpu_title x_title rss figures wid fps p99 longest frames ok=0
  FIGURES=()
  if start_x "$screen" && { [ "$wm" = none ] || start_openbox; } && start_program "$prog" "$@" &&
    wait_for_title; then
    launch=$(launch_ms "$RUN_OUT/frames.log")
    # The probe calls the first frame with picture in it the title; the screen
    # must then show it (a black screenshot means the probe was misled).
    if ! shot "$RUN_OUT/title.png"; then
      note "no screenshot of the title"
    elif awk -v m="$("$IM_CONVERT" "$RUN_OUT/title.png" -format '%[fx:mean]' info:)" 'BEGIN { exit !(m < 0.05) }'; then
      note "the screen was black when the probe saw the title: launch figure in doubt (see $RUN_OUT/title.png)"
    fi
    if ! wid=$(find_window "$PID" 30) || ! focus_window "$wid"; then note "the window could not be focused"; fi
    sleep 1
    measure sleep "$TITLE_SECONDS"
    cpu_title=$CPU_PROG x_title=$CPU_X
    xdotool key Return
    sleep "$LOAD_SECONDS"
    measure flight "$PLAY_SECONDS"
    rss=$(peak_rss_kb "$PID")
    sleep 0.5 # the probe writes its log every quarter second
    figures=$(frame_figures "$RUN_OUT/frames.log" "$FROM" "$TO")
    [ "$screen" = 1024x768 ] || shot "$RUN_OUT/flight.png" || note "no screenshot of the flight"
    read -r fps p99 longest frames <<<"$figures"
    row="${launch:--} $cpu_title $CPU_PROG $CPU_X $(awk -v k="${rss:-0}" 'BEGIN { printf "%.0f", k / 1024 }') $fps $p99"
    {
      echo "launch_ms ${launch:--}"
      echo "title: cpu_percent $cpu_title xserver_cpu_percent $x_title seconds $TITLE_SECONDS"
      echo "play: cpu_percent $CPU_PROG xserver_cpu_percent $CPU_X peak_rss_kb ${rss:-?}"
      echo "play: frames $frames fps $fps p99_interval_ms $p99 longest_interval_ms $longest"
      echo "environment: SDL_AUDIODRIVER=dummy $*"
    } >"$RUN_OUT/figures.txt"
    FIGURES=([launch]=$launch [title]=$cpu_title [play]=$CPU_PROG
      [rss]=$(awk -v k="${rss:-0}" 'BEGIN { if (k > 0) printf "%.1f", k / 1024 }') [fps]=$fps [p99]=$p99)
    if alive "$PID"; then
      ok=1
    else
      note "the program ended during the run (see $RUN_OUT/stderr.txt)"
      FIGURES=()
    fi
  else
    note "run $label failed; what there is stays in $RUN_OUT"
  fi
  cleanup
  unset DISPLAY
  # shellcheck disable=SC2086
  printf '%-2s %-18s %-9s %-7s %6s %6s %6s %6s %6s %6s %6s\n' "$no" "$prog${1:+*}" "$screen" "$wm" $row
  [ "$ok" = 1 ] || FAILED_RUNS+=("$label")
  judge "$no" "$prog $screen $wm"
}

#---- the targets ---------------------------------------------------------------------

# judge <run no.> <run>: a line for each target of the run, from FIGURES; a
# figure that is missing ("-" or empty) misses its target.
judge() {
  local entry runs figure how limit condition value met
  for entry in "${TARGETS[@]}"; do
    read -r runs figure how limit condition <<<"$entry"
    [[ ",$runs," == *",$1,"* ]] || continue
    value=${FIGURES[$figure]:-}
    met=missed
    if [[ "$value" =~ ^[0-9.]+$ ]] &&
      awk -v v="$value" -v l="$limit" -v h="$how" 'BEGIN { exit !(h == "at_most" ? v <= l : v >= l) }'; then
      met=met
    fi
    printf '   %s: %-22s %6s  [target %s: %s]\n' "$2" "${FIGURE_NAMES[$figure]}" "${value:--}" "$condition" "$met"
  done
}

#---- the runs ----------------------------------------------------------------------

main() {
  local tool
  for tool in Xvfb xdotool xprop xwd openbox "$IM_CONVERT"; do
    command -v "$tool" >/dev/null || { echo "bench_play: missing tool $tool (scripts/install-deps.sh)" >&2; exit 1; }
  done
  [ -f "$PROBE" ] || { echo "bench_play: no frame probe at $PROBE (build with -DCF_BENCH=ON)" >&2; exit 1; }
  for tool in cargo_flight_gl cargo_flight_d3d7 scores.txt gfx sound; do
    [ -e "$GAME/$tool" ] || { echo "bench_play: $GAME has no $tool" >&2; exit 1; }
  done
  echo "play benchmark of $GAME: ${TITLE_SECONDS} s on the title, ${PLAY_SECONDS} s of flight; SDL_AUDIODRIVER=dummy"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (other work slows frames)"
  echo "launch: exec to the finished title shown; CPU: whole process, all threads, % of one core; X: the X server in the flight"
  printf '%-2s %-18s %-9s %-7s %6s %6s %6s %6s %6s %6s %6s\n' \
    "" program screen wm launch title% play% X% RSS_MB fps p99ms
  run 1 cargo_flight_d3d7 1024x768 none
  run 2 cargo_flight_gl 1024x768 none
  run 3 cargo_flight_d3d7 1920x1080 none
  run 4 cargo_flight_gl 1920x1080 none
  run 5 cargo_flight_d3d7 1920x1080 openbox
  run 6 cargo_flight_gl 1920x1080 openbox
  run 7 cargo_flight_d3d7 1024x768 none SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "*: with SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 (reference). Details and screenshots: $OUT"
  if [ ${#FAILED_RUNS[@]} -gt 0 ]; then
    echo "bench_play: failed runs: ${FAILED_RUNS[*]}" >&2
    exit 1
  fi
}

main
