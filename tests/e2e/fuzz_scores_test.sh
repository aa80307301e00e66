#!/usr/bin/env bash
# Fuzzes the "scores.txt" reader for a minute with libFuzzer. Builds the game's
# libraries with clang (coverage for the fuzzer, AddressSanitizer) in a folder
# of its own under the build folder given as $1, links tests/fuzz/fuzz_scores.cpp
# against them and runs it. FUZZ_SECONDS overrides the run time.
set -euo pipefail
build=$(cd "${1:?usage: fuzz_scores_test.sh BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
out="$build/fuzz-scores"
seconds="${FUZZ_SECONDS:-60}"

if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$src" -B "$out/lib" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCF_TESTS=OFF -DCF_BENCH=OFF -DCF_FUZZ=OFF >/dev/null
cmake --build "$out/lib" -j"$(nproc)" --target cf_game >/dev/null

# The static libraries pull in every platform service, so link all their deps.
libs=$(pkg-config --libs sdl2 libpng vorbisfile vorbisenc vorbis ogg zlib)
clang++ -std=c++17 $flags -fsanitize=fuzzer -I"$src" \
  "$src/tests/fuzz/fuzz_scores.cpp" \
  "$out/lib/libcf_game.a" "$out/lib/libcf_platform.a" \
  $libs -ljpeg -lGL -lpthread -o "$out/fuzz_scores"

corpus="$out/corpus"
mkdir -p "$corpus"
printf '1500\r\nACE\r\n-40\r\n\r\n$1F\r\nB\xe4\r\n' >"$corpus/seed_lines"
printf '12\r3\x004\n\n%%101\n' >"$corpus/seed_nul"

cd "$out"
ASAN_OPTIONS=detect_leaks=1 ./fuzz_scores -max_total_time="$seconds" -max_len=4096 \
  -print_final_stats=1 "$corpus"
