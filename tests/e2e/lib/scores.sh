# "scores.txt" for the end-to-end run: a known table to start from, and the
# check of the file that the game wrote after one game.
#
# The known table ends in negative scores so that a game that scored nothing
# still places: 0 goes below the entry that already holds 0 (ties go below)
# and pushes the last entry out. One name holds a Latin-1 byte (0xC4), which
# the game must write back unchanged.

# scores_write_known <file>
scores_write_known() {
  printf '%s\r\n' \
    9000 CAPTAIN 7500 $'M\xc4KI' 6000 "PILOT 2" 4800 ZED 3600 LOIS \
    2500 MAX 2500 NOVA 1700 OLLI 1200 PETRA 800 RIKU \
    300 SANNA 0 TUOMAS -10 UNO -20 VEERA -30 WILLE >"$1"
}

# scores_insert <old file> <score> <name>: prints the file that the game
# must write: the entry placed above every lower score and below every equal
# one, except that a score equal to the top one goes to the top; an entry
# that does not place leaves the table as it was.
scores_insert() {
  LC_ALL=C awk -v s="$2" -v name="$3" '
    { sub(/\r$/, "") }
    NR % 2 == 1 { score[(NR - 1) / 2] = $0 + 0 }
    NR % 2 == 0 { who[NR / 2 - 1] = $0 }
    END {
      slot = 0
      if (s < score[0]) {
        for (slot = 1; slot <= 14 && !(score[slot] < s); slot++) {}
      }
      for (i = 0; i < 15; i++) {
        if (i < slot) { printf "%s\r\n%s\r\n", score[i], who[i] }
        else if (i == slot) { printf "%s\r\n%s\r\n", s, name }
        else { printf "%s\r\n%s\r\n", score[i - 1], who[i - 1] }
      }
    }' "$1"
}

# scores_shape <file>: prints what is wrong with the file's form (30 lines,
# each ended by CR LF), or nothing.
scores_shape() {
  LC_ALL=C awk '
    { lines++ }
    !/\r$/ { bare++ }
    /\r./ { inner++ }
    END {
      if (lines != 30) printf "%d lines, not 30; ", lines
      if (bare) printf "%d line(s) not ended by CR LF; ", bare
      if (inner) printf "CR inside %d line(s); ", inner
    }' "$1"
  [ -z "$(tail -c 1 "$1")" ] || printf 'last line has no line end; '
}

# scores_entry_of <file> <name>: prints "<score> <slot>" of the entry with
# that name (slot counted from 0), or nothing when the name is not there.
scores_entry_of() {
  LC_ALL=C awk -v name="$2" '
    { sub(/\r$/, "") }
    NR % 2 == 1 { last = $0 }
    NR % 2 == 0 && $0 == name { print last, NR / 2 - 1; exit }' "$1"
}
