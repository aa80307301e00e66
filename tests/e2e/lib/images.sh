# Screenshot comparisons with ImageMagick. A pixel "differs" when any of its
# colour channels is further apart than FUZZ; small renderer differences
# (filtering, rounding) stay below it.

FUZZ=${FUZZ:-10%}
SCREEN_PIXELS=$((1024 * 768))

# expected_screen <picture> <out.png>: what the screen holds when the picture
# alone is drawn centred on a black screen with the alpha test (pixels under
# half alpha skipped).
expected_screen() {
  "$IM_CONVERT" -size 1024x768 xc:black \
    \( "$1" -alpha on -channel A -threshold 50% +channel \) \
    -gravity center -compose over -composite -alpha off "$2"
}

# differing_pixels <a> <b>: how many pixels differ. (compare exits with 1
# when the images differ, so its output, not its status, tells an error.)
differing_pixels() {
  local n
  n=$("$IM_COMPARE" -metric AE -fuzz "$FUZZ" "$1" "$2" null: 2>&1 >/dev/null)
  [[ "$n" =~ ^[0-9.e+]+$ ]] || { echo "compare $1 $2: $n" >&2; return 1; }
  awk -v n="$n" 'BEGIN { printf "%d\n", n }'
}

# diff_fraction <a> <b>: the share of the screen's pixels that differ (0 to 1).
diff_fraction() {
  local n
  n=$(differing_pixels "$1" "$2") || return 1
  awk -v n="$n" -v t="$SCREEN_PIXELS" 'BEGIN { printf "%.4f\n", n / t }'
}

# looks_like <expected> <max share> <shot>: at most that share of pixels differs.
looks_like() {
  local f
  f=$(diff_fraction "$1" "$3") || return 1
  awk -v f="$f" -v m="$2" 'BEGIN { exit !(f <= m) }'
}

# differs_from <reference> <min share> <shot>: at least that share differs.
differs_from() {
  local f
  f=$(diff_fraction "$1" "$3") || return 1
  awk -v f="$f" -v m="$2" 'BEGIN { exit !(f >= m) }'
}

# diff_mask <a> <b> <mask.png>: white where the two differ, black elsewhere.
diff_mask() {
  "$IM_COMPARE" -fuzz "$FUZZ" "$1" "$2" -compose src -highlight-color white \
    -lowlight-color black "$3" 2>/dev/null
  [ -f "$3" ]
}

# white_in <mask> <x> <y> <w> <h>: how many white pixels the rectangle holds.
white_in() {
  "$IM_CONVERT" "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray \
    -format '%[fx:round(mean*w*h)]\n' info:
}

# blank_out <in> <out> <x> <y> <w> <h>: the image with a black rectangle over
# the given area (to compare what lies outside it).
blank_out() {
  "$IM_CONVERT" "$1" -fill black -draw "rectangle $3,$4 $(($3 + $5 - 1)),$(($4 + $6 - 1))" "$2"
}
