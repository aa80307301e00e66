#!/usr/bin/env bash
# Which ends of a program the end-to-end runs may take for a leak check that
# could not be made (lib/leak_check.sh), and so run once more: only
# LeakSanitizer's helper faulting, never a leak, a crash or an error of the
# program. Needs nothing built; the build folder argument is ignored.
set -uo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/lib/report.sh"
source "$HERE/lib/leak_check.sh"

TRACER='Tracer caught signal 11: addr=0x1250 pc=0x7f38d08e80f0 sp=0x7f38b5138d10
==14101==LeakSanitizer has encountered a fatal error.
==14101==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1
==14101==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)'
LEAK='
=================================================================
==14101==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 64 byte(s) in 1 object(s) allocated from:
    #0 0x7f0c9e8b83b7 in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69
    #1 0x55d1c2a1b2c3 in LoadTitleAssets game/game_assets.cpp:40

SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).'
SEGV='AddressSanitizer:DEADLYSIGNAL
=================================================================
==14101==ERROR: AddressSanitizer: SEGV on unknown address 0x000000001250 (pc 0x55d1c2a1b2c3 bp 0x7ffd sp 0x7ffd T0)
==14101==The signal is caused by a READ memory access.
SUMMARY: AddressSanitizer: SEGV game/game_main.cpp:55 in TitleScreen
==14101==ABORTING'
UBSAN='game/game_main.cpp:55:7: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type '"'int'"

# exit code | standard error | verdict (inconclusive: 1)
CASES=(
  "1|$TRACER|1"
  "0|$TRACER|0"
  "2|$TRACER|0"
  "1||0"
  "1|$LEAK|0"
  "1|$TRACER$LEAK|0"
  "1|$SEGV|0"
  "1|$SEGV
$TRACER|0"
  "1|$UBSAN
$TRACER|0"
  "1|cannot open a display: no X server answers on :190
$TRACER|0"
  "1|$(sed 1d <<<"$TRACER")|0"
)

tmp=$(mktemp "${TMPDIR:-/tmp}/cf-leak-check.XXXXXX") || exit 1
trap 'rm -f "$tmp"' EXIT
for c in "${CASES[@]}"; do
  code=${c%%|*}
  rest=${c#*|}
  text=${rest%|*}
  want=${rest##*|}
  [ -n "$text" ] && printf '%s\n' "$text" >"$tmp" || : >"$tmp"
  got=0
  leak_check_inconclusive "$code" "$tmp" && got=1
  what="exit code $code, stderr \"$(head -c 80 "$tmp" | tr '\n' ' ')...\""
  if [ "$got" = "$want" ]; then
    check_ok "$what: $([ "$want" = 1 ] && echo inconclusive || echo a verdict)"
  else
    check_fail "$what: taken as $([ "$got" = 1 ] && echo inconclusive || echo a verdict)"
  fi
done
report_and_exit
