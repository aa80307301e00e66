#!/usr/bin/env bash
# Fuzzes every reader of outside files with libFuzzer: the "scores.txt" reader
# and the PNG, JPEG, WAV and Ogg Vorbis decoders (tests/fuzz/fuzz_*.cpp, one
# target each). Builds the game's libraries once with clang (coverage for the
# fuzzer, AddressSanitizer and UBSan) in a folder of its own under the build
# folder given as $1, links every target against them and runs each in turn
# from small valid seeds (tests/fuzz/seeds.cpp writes them). No input may crash
# a target, stall it past 2 s or take it past 1 GB. FUZZ_SECONDS overrides the
# run time of each target; FUZZ_TARGETS (names without "fuzz_") picks targets.
set -euo pipefail
build=$(cd "${1:?usage: fuzz_scores_test.sh BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
out="$build/fuzz"
seconds="${FUZZ_SECONDS:-30}"

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$src" -B "$out/lib" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCF_TESTS=OFF -DCF_BENCH=OFF >/dev/null
cmake --build "$out/lib" -j"$(nproc)" --target cf_game >/dev/null

# The static libraries pull in every platform service, so link all their deps.
libs=$(pkg-config --libs sdl2 x11 libpng vorbisfile vorbisenc vorbis ogg zlib)
link() { # source, output, extra flags
  clang++ -std=c++17 $flags $3 -I"$src" "$1" \
    "$out/lib/libcf_game.a" "$out/lib/libcf_platform.a" $libs -ljpeg -lGL -lpthread -o "$2"
}

read -r -a targets <<<"${FUZZ_TARGETS:-scores png jpeg wav ogg}"
for name in "${targets[@]}"; do
  link "$src/tests/fuzz/fuzz_$name.cpp" "$out/fuzz_$name" -fsanitize=fuzzer &
done
link "$src/tests/fuzz/seeds.cpp" "$out/seeds" "" &
wait

rm -rf "$out/corpus"
mkdir -p "$out/corpus/scores"
printf '1500\r\nACE\r\n-40\r\n\r\n$1F\r\nB\xe4\r\n' >"$out/corpus/scores/seed_lines"
printf '12\r3\x004\n\n%%101\n' >"$out/corpus/scores/seed_nul"
"$out/seeds" "$out/corpus"

cd "$out"
failed=()
for name in "${targets[@]}"; do
  echo "== fuzz_$name"
  ASAN_OPTIONS=detect_leaks=1 "./fuzz_$name" -max_total_time="$seconds" -max_len=8192 \
    -timeout=2 -rss_limit_mb=1024 -print_final_stats=1 "corpus/$name" || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs saved in $out)" >&2
  exit 1
fi
echo "${#targets[@]} fuzz targets ran without a finding"
