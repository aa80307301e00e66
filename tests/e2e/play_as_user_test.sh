#!/usr/bin/env bash
# Plays both shipped programs the way a player meets them: under a private X
# server, started from another folder, driven by real key events, with SDL's
# disk audio driver recording what they play. Each program plays one short
# game (title, flight, Escape, name, Enter) and leaves from the title screen;
# then it is started once more without "scores.txt" and must fail cleanly.
#
#   bash tests/e2e/play_as_user_test.sh <build folder>
#
# Screenshots, recordings and output are kept in <build folder>/e2e-artifacts,
# one folder per program: title.png, play.png, flight.png, name-entry.png,
# name-typed.png, title-after.png, the score file before and after, audio.raw
# (16-bit stereo as SDL wrote it), stdout.txt and stderr.txt; no-scores/ holds
# the run without "scores.txt". The build's own game folder is only read:
# every run works on a copy.
#
# To try one program with shorter waits:
#   E2E_PROGRAMS=cargo_flight_gl E2E_SCREEN_TIMEOUT=60 bash tests/e2e/play_as_user_test.sh build
set -uo pipefail

BUILD=$(cd "${1:?usage: play_as_user_test.sh <build folder>}" && pwd) || exit 1
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Everything below needs an X server of our own; -a picks a free display so
# parallel runs never meet.
if [ -z "${CF_E2E_UNDER_XVFB:-}" ]; then
  exec env CF_E2E_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$BUILD"
fi

source "$HERE/lib/report.sh"
source "$HERE/lib/screen.sh"
source "$HERE/lib/images.sh"
source "$HERE/lib/scores.sh"
source "$HERE/lib/checks.sh"

read -r -a PROGRAMS <<<"${E2E_PROGRAMS:-cargo_flight_gl cargo_flight_d3d7}"
GAME="$BUILD/game"
ART="$BUILD/e2e-artifacts"
AUDIO_TOOL="$BUILD/tests/audio_level"
# Letters in rising order, then the digit: the order in which the game appends
# keys that land in one pass. The first is held long enough for the X server
# to auto-repeat it, which must still type one letter.
HELD_KEY=f
PLAYER_KEYS=(l y 9)
PLAYER_NAME=FLY9
FATAL_MESSAGE='Läskiks meni! :^('
SLOW=${E2E_SCREEN_TIMEOUT:-300} # seconds allowed for any one screen to appear

STARTED_PIDS=()
WORK_DIRS=()
PID=""

cleanup() {
  local p d
  for p in "${STARTED_PIDS[@]}"; do stop_program "$p"; done
  for d in "${WORK_DIRS[@]}"; do rm -rf "$d"; done
}
trap cleanup EXIT

#---- set-up ------------------------------------------------------------------

# require_inputs: the tools, the built programs and the installed game files.
require_inputs() {
  local f ok=0 shape
  for f in xdotool xwd "$IM_CONVERT" "$IM_COMPARE" "$AUDIO_TOOL"; do
    command -v "$f" >/dev/null || { check_fail "missing tool: $f"; ok=1; }
  done
  for f in "${PROGRAMS[@]}" gfx/misc/startup.png gfx/misc/loading.jpg gfx/misc/gameover.png \
    sound/song1.ogg scores.txt; do
    [ -e "$GAME/$f" ] || { check_fail "missing from the game folder: $GAME/$f"; ok=1; }
  done
  if [ -f "$GAME/scores.txt" ]; then
    shape=$(scores_shape "$GAME/scores.txt")
    [ -z "$shape" ] || check_fail "the delivered scores.txt: $shape"
  fi
  return $ok
}

# prepare_expected: the screens as they must look, made from the pictures.
prepare_expected() {
  EXP_TITLE="$ART/expected-title.png"
  EXP_LOADING="$ART/expected-loading.png"
  EXP_GAMEOVER="$ART/expected-gameover.png"
  expected_screen "$GAME/gfx/misc/startup.png" "$EXP_TITLE" &&
    expected_screen "$GAME/gfx/misc/loading.jpg" "$EXP_LOADING" &&
    expected_screen "$GAME/gfx/misc/gameover.png" "$EXP_GAMEOVER"
}

# copy_game <work> [with-scores]: a private copy of the game folder in <work>/game.
copy_game() {
  mkdir -p "$1/game" "$1/elsewhere" &&
    cp "$GAME/${PROG}" "$1/game/" &&
    cp -r "$GAME/gfx" "$GAME/sound" "$1/game/" || return 1
  [ "${2:-}" = with-scores ] && scores_write_known "$1/game/scores.txt"
  return 0
}

# start_program <work> <out>: starts the copied program from another folder,
# by a relative path, with the sound going to <out>/audio.raw. Sets PID.
start_program() {
  (cd "$1/elsewhere" &&
    exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$2/audio.raw" \
      ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$HERE/lib/lsan.supp:print_suppressions=0" \
      "../game/$PROG" >"$2/stdout.txt" 2>"$2/stderr.txt") &
  PID=$!
  STARTED_PIDS+=("$PID")
}

file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

#---- one game, played ---------------------------------------------------------

# in_play <shot>: neither the title nor the loading picture is on screen.
in_play() {
  differs_from "$EXP_TITLE" 0.4 "$1" && ! looks_like "$EXP_LOADING" 0.1 "$1"
}

# reach_title <out>: waits for the window and the title screen, records its
# sound for a few seconds and keeps its screenshot as <out>/title.png.
reach_title() {
  local out=$1 wid
  wid=$(find_window "$PID" "$SLOW") || {
    check_fail "$PROG: no window appeared (stderr: $(head -c 600 "$out/stderr.txt"))"
    return 1
  }
  focus_window "$wid" || log "$PROG: windowfocus failed"
  wait_for_screen "$out/title-first.png" "$SLOW" "$PID" looks_like "$EXP_TITLE" 0.1 || {
    check_fail "$PROG: the title screen never appeared (last screen: $out/title-first-timeout.png)"
    return 1
  }
  sleep 1
  AUDIO_FROM=$(file_size "$out/audio.raw")
  sleep 3
  AUDIO_TO=$(file_size "$out/audio.raw")
  shot "$out/title.png"
}

# fly <out>: Enter on the title, then a few seconds of flight with the arrows.
fly() {
  local out=$1
  press Return
  wait_for_screen "$out/play.png" "$SLOW" "$PID" in_play || {
    check_fail "$PROG: play never began after Enter (last screen: $out/play-timeout.png)"
    return 1
  }
  PLAY_AUDIO_FROM=$(file_size "$out/audio.raw")
  hold Up 1.0
  hold Left 0.4
  hold Up 0.8
  shot "$out/flight.png"
  hold Right 0.6
  hold Down 0.5
  PLAY_AUDIO_TO=$(file_size "$out/audio.raw")
}

# enter_name <out>: Escape ends the game; the name is typed on the game-over
# screen and Enter saves it.
enter_name() {
  local out=$1
  press Escape
  wait_for_screen "$out/name-entry.png" "$SLOW" "$PID" looks_like "$EXP_GAMEOVER" 0.35 || {
    check_fail "$PROG: the name entry screen never appeared after Escape (last screen: $out/name-entry-timeout.png)"
    return 1
  }
  hold "$HELD_KEY" 1.5
  press "${PLAYER_KEYS[@]}"
  sleep 0.5
  shot "$out/name-typed.png"
  press Return
}

# back_to_title <out>: after the name the program opens its display again on
# the title screen with the new table; Escape there ends the program.
back_to_title() {
  local out=$1 wid
  wait_for_screen "$out/title-again.png" "$SLOW" "$PID" looks_like "$EXP_TITLE" 0.1 || {
    check_fail "$PROG: the title screen did not come back after the name (last screen: $out/title-again-timeout.png)"
    return 1
  }
  wid=$(find_window "$PID" 60) && focus_window "$wid"
  sleep 1
  shot "$out/title-after.png"
  press Escape
  if ! wait_exit "$PID" 120; then
    check_fail "$PROG: Escape on the title screen did not end the program within 120 s"
    return 1
  fi
  if [ "$EXIT_CODE" = 0 ]; then
    check_ok "$PROG: Escape on the title screen ended the program with exit code 0"
  else
    check_fail "$PROG: Escape on the title screen ended the program with exit code $EXIT_CODE"
  fi
}

play_program() {
  local out="$ART/$PROG" work
  mkdir -p "$out"
  work=$(mktemp -d "${TMPDIR:-/tmp}/cf-e2e.XXXXXX") && WORK_DIRS+=("$work")
  copy_game "$work" with-scores || { check_fail "$PROG: cannot copy the game folder"; return 1; }
  cp "$work/game/scores.txt" "$out/scores-before.txt"
  log "$PROG: starting from $work/elsewhere as ../game/$PROG"
  start_program "$work" "$out"
  reach_title "$out" && log "$PROG: title screen reached" || return 1
  check_title_screen "$PROG" "$out/title.png" "$EXP_TITLE"
  check_title_audio "$PROG" "$out/audio.raw" "$AUDIO_FROM" "$AUDIO_TO" "$GAME/sound/song1.ogg"
  fly "$out" && log "$PROG: flown" || return 1
  check_play_audio "$PROG" "$out/audio.raw" "$PLAY_AUDIO_FROM" "$PLAY_AUDIO_TO"
  enter_name "$out" && log "$PROG: name entered" || return 1
  back_to_title "$out" || return 1
  cp "$work/game/scores.txt" "$out/scores-after.txt" 2>/dev/null
  check_scores_file "$PROG" "$out/scores-before.txt" "$out/scores-after.txt" "$PLAYER_NAME"
  [ -n "$SLOT" ] && check_title_after_game "$PROG" "$out/title.png" "$out/title-after.png" "$SLOT"
  check_quiet_output "$PROG" "$out/stdout.txt" "$out/stderr.txt"
}

#---- without scores.txt ---------------------------------------------------------

# fail_without_scores: the program ends with -1 (255) and the message, and
# creates no file.
fail_without_scores() {
  local out="$ART/$PROG/no-scores" work before after
  mkdir -p "$out"
  work=$(mktemp -d "${TMPDIR:-/tmp}/cf-e2e.XXXXXX") && WORK_DIRS+=("$work")
  copy_game "$work" || { check_fail "$PROG: cannot copy the game folder"; return 1; }
  before=$(cd "$work" && find . | sort)
  start_program "$work" "$out"
  if ! wait_exit "$PID" "$SLOW"; then
    check_fail "$PROG: without scores.txt the program was still running after $SLOW s"
    shot "$out/still-running.png"
    stop_program "$PID"
    return 1
  fi
  after=$(cd "$work" && find . | sort)
  if [ "$EXIT_CODE" = 255 ]; then
    check_ok "$PROG: without scores.txt the exit code is 255"
  else
    check_fail "$PROG: without scores.txt the exit code is $EXIT_CODE, not 255"
  fi
  if grep -qF "$FATAL_MESSAGE" "$out/stderr.txt"; then
    check_ok "$PROG: without scores.txt it says \"$FATAL_MESSAGE\""
  else
    check_fail "$PROG: without scores.txt standard error holds no \"$FATAL_MESSAGE\" (UTF-8); it holds: $(head -c 300 "$out/stderr.txt" | od -c | head -n 8)"
  fi
  check_quiet_output "$PROG without scores.txt" "$out/stdout.txt" "$out/stderr.txt" "$FATAL_MESSAGE"
  if [ "$before" = "$after" ]; then
    check_ok "$PROG: without scores.txt no file was left behind"
  else
    check_fail "$PROG: without scores.txt the run left files behind: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"
  fi
}

#---- the run ----------------------------------------------------------------------

main() {
  rm -rf "$ART" && mkdir -p "$ART"
  log "build folder $BUILD, display $DISPLAY, artefacts in $ART"
  require_inputs || report_and_exit
  prepare_expected || { check_fail "cannot make the expected screens from the game's pictures"; report_and_exit; }
  for PROG in "${PROGRAMS[@]}"; do
    if ! play_program; then
      log "$PROG: the game could not be played to its end"
      stop_program "$PID"
    fi
    fail_without_scores
  done
  local n
  if [ -f "$ART/cargo_flight_gl/title.png" ] && [ -f "$ART/cargo_flight_d3d7/title.png" ]; then
    n=$(differing_pixels "$ART/cargo_flight_gl/title.png" "$ART/cargo_flight_d3d7/title.png")
    "$IM_COMPARE" -fuzz "$FUZZ" "$ART/cargo_flight_gl/title.png" "$ART/cargo_flight_d3d7/title.png" \
      "$ART/title-gl-vs-d3d7.png" 2>/dev/null
    if [ "${n:-999999}" -le 2000 ]; then
      check_ok "the two programs' title screens agree ($n pixels differ)"
    else
      check_fail "the two programs' title screens differ in $n pixels (see $ART/title-gl-vs-d3d7.png)"
    fi
  fi
  report_and_exit
}

main
