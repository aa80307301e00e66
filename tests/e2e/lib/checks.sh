# The checks of one run that look at what a program left behind: its title
# screenshots, its score file, its recorded sound and its output.

# Where the title screen draws the fifteen rows of the table: place, name and
# score columns, one row every 18 pixels from y 350.
ROW_TOP=350
ROW_STEP=18
ROW_HEIGHT=16
ROWS_X=570
ROWS_Y=$((ROW_TOP - 4))
ROWS_W=$((1024 - ROWS_X))
ROWS_H=$((15 * ROW_STEP + 8))
PLACE_X=573; PLACE_W=21
NAME_X=595; NAME_W=194
SCORE_X=790; SCORE_W=120

# outside_rows_share <a> <b> <tmp prefix>: the share of pixels outside the
# rows' area that differ between two screens.
outside_rows_share() {
  blank_out "$1" "$3-a.png" $ROWS_X $ROWS_Y $ROWS_W $ROWS_H &&
    blank_out "$2" "$3-b.png" $ROWS_X $ROWS_Y $ROWS_W $ROWS_H &&
    diff_fraction "$3-a.png" "$3-b.png"
  local rc=$?
  rm -f "$3-a.png" "$3-b.png"
  return $rc
}

# check_title_screen <label> <shot> <expected title>: the title picture fills
# the screen and each of the fifteen rows has its place, name and score drawn
# over it.
check_title_screen() {
  local label=$1 shot=$2 expected=$3 share mask="${2%.png}-text.png" i y missing=""
  share=$(outside_rows_share "$expected" "$shot" "${shot%.png}-tmp")
  if awk -v s="$share" 'BEGIN { exit !(s <= 0.02) }'; then
    check_ok "$label: title picture on screen (share differing outside the rows: $share)"
  else
    check_fail "$label: the title screen does not show the title picture ($share of the pixels outside the score rows differ from gfx/misc/startup.png; see $shot)"
  fi
  diff_mask "$expected" "$shot" "$mask" || { check_fail "$label: cannot compare $shot"; return; }
  for i in $(seq 0 14); do
    y=$((ROW_TOP + ROW_STEP * i))
    [ "$(white_in "$mask" $PLACE_X $y $PLACE_W $ROW_HEIGHT)" -ge 8 ] || missing+=" place$((i + 1))"
    [ "$(white_in "$mask" $NAME_X $y $NAME_W $ROW_HEIGHT)" -ge 8 ] || missing+=" name$((i + 1))"
    [ "$(white_in "$mask" $SCORE_X $y $SCORE_W $ROW_HEIGHT)" -ge 8 ] || missing+=" score$((i + 1))"
  done
  if [ -z "$missing" ]; then
    check_ok "$label: the fifteen score rows are drawn"
  else
    check_fail "$label: no text found on the title screen for:$missing (text mask: $mask)"
  fi
}

# check_title_after_game <label> <before> <after> <slot>: after the game the
# title shows the same picture, the rows above the new entry unchanged and
# the row of the new entry changed. (Rows below it move down; one may look
# the same when two equal entries stand side by side, so they are not required
# to change.)
check_title_after_game() {
  local label=$1 before=$2 after=$3 slot=$4 share mask="${3%.png}-changes.png" i y first=""
  share=$(outside_rows_share "$before" "$after" "${after%.png}-tmp")
  awk -v s="$share" 'BEGIN { exit !(s <= 0.005) }' ||
    check_fail "$label: the title screen after the game differs from the first one outside the rows ($share)"
  diff_mask "$before" "$after" "$mask" || { check_fail "$label: cannot compare $after"; return; }
  for i in $(seq 0 14); do
    y=$((ROW_TOP + ROW_STEP * i))
    if [ "$(white_in "$mask" $ROWS_X $y $ROWS_W $ROW_HEIGHT)" -gt 4 ]; then
      first=$i
      break
    fi
  done
  if [ "${first:-15}" = "$slot" ]; then
    check_ok "$label: the title after the game shows the new table (first changed row: $((slot + 1)))"
  else
    check_fail "$label: after the game the first changed title row is $((${first:-15} + 1)) (16: none), expected $((slot + 1)) (see $mask)"
  fi
}

# check_scores_file <label> <before> <after> <name>: the rewritten file has
# the form the game writes, and is the old table with the new entry placed
# by the insertion rule. Sets SCORE and SLOT.
check_scores_file() {
  local label=$1 before=$2 after=$3 name=$4 shape entry
  SCORE="" SLOT=""
  [ -f "$after" ] || { check_fail "$label: scores.txt is gone after the game"; return; }
  shape=$(scores_shape "$after")
  [ -z "$shape" ] || check_fail "$label: scores.txt after the game: $shape"
  entry=$(scores_entry_of "$after" "$name")
  if [ -z "$entry" ]; then
    check_fail "$label: the name $name is not in scores.txt after the game (every score of 0 or more places in the starting table; a held key that typed more than one letter would also explain it); names now in the file that were not before: $(comm -13 <(LC_ALL=C sed -n '2~2p' "$before" | LC_ALL=C sort) <(LC_ALL=C sed -n '2~2p' "$after" | LC_ALL=C sort) | tr -d '\r' | tr '\n' ' ')"
    return
  fi
  read -r SCORE SLOT <<<"$entry"
  if ! [[ "$SCORE" =~ ^[0-9]+$ ]]; then
    check_fail "$label: the game wrote the score '$SCORE' for $name (a score is never negative)"
    return
  fi
  scores_insert "$before" "$SCORE" "$name" >"${after%.txt}-expected.txt"
  if cmp -s "${after%.txt}-expected.txt" "$after"; then
    check_ok "$label: scores.txt holds $name with score $SCORE at place $((SLOT + 1)), the rest as before"
  else
    check_fail "$label: scores.txt after the game is not the old table with ($SCORE, $name) inserted: compare $after with ${after%.txt}-expected.txt"
  fi
}

# check_title_audio <label> <recording> <from> <to> <song>: the sound the
# program played on the title screen is not silent and is about as loud as
# the title song itself.
check_title_audio() {
  local label=$1 rec=$2 from=$3 to=$4 song=$5 got want
  if [ ! -s "$rec" ]; then
    check_fail "$label: no sound was recorded ($rec is missing or empty): the audio device never opened on SDL's disk driver"
    return
  fi
  if [ $((to - from)) -lt 32768 ]; then
    check_fail "$label: only $((to - from)) bytes of sound were recorded in 3 s on the title screen"
    return
  fi
  got=$("$AUDIO_TOOL" raw "$rec" "$from" "$to") || { check_fail "$label: cannot measure $rec"; return; }
  want=$("$AUDIO_TOOL" ogg "$song" 20) || { check_fail "$label: cannot decode $song"; return; }
  log "$label: title screen sound: $got; title song: $want"
  if awk -v g="$got" -v w="$want" 'BEGIN {
        split(g, a, " "); split(w, b, " ");
        exit !(a[6] >= 0.5 && a[2] >= 0.01 && a[2] >= 0.3 * b[2] && a[2] <= 3 * b[2]) }'; then
    check_ok "$label: the title song is heard at its own level"
  else
    check_fail "$label: the sound on the title screen ($got) is not the title song's level ($want)"
  fi
}

# check_play_audio <label> <recording> <from> <to>: the flight was not
# silent (the world song, the motor and the background noise play then).
check_play_audio() {
  local label=$1 got
  if [ $(($4 - $3)) -lt 32768 ]; then
    check_fail "$label: only $(($4 - $3)) bytes of sound were recorded during the flight"
    return
  fi
  got=$("$AUDIO_TOOL" raw "$2" "$3" "$4") || { check_fail "$label: cannot measure $2"; return; }
  log "$label: flight sound: $got"
  if awk -v g="$got" 'BEGIN { split(g, a, " "); exit !(a[2] >= 0.01 && a[6] >= 0.5) }'; then
    check_ok "$label: the flight is not silent"
  else
    check_fail "$label: the flight is silent or nearly so ($got)"
  fi
}

# check_quiet_output <label> <stdout> <stderr> [allowed line]: the program
# printed no error. Only SDL's notice that the disk audio driver is in use,
# and the one allowed line if given, may appear.
check_quiet_output() {
  local label=$1 allowed=${4:-} extra
  extra=$(cat "$2" "$3" | grep -v -e 'SDL disk i/o audio driver' -e 'Writing to file \[' |
    grep -v '^\s*$' | { if [ -n "$allowed" ]; then grep -v -x -F "$allowed"; else cat; fi; })
  if [ -z "$extra" ]; then
    check_ok "$label: printed no error"
  else
    check_fail "$label: the program printed: $(echo "$extra" | head -n 20)"
  fi
}
