#!/usr/bin/env bash
# Sets up, builds (AddressSanitizer and UBSan on, warnings as errors) and runs
# every test, as the user who runs it (started through sudo: as the user who
# typed sudo). Needs no display and no sound card.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
cf_setup build/test run-tests.sh "$@"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCF_SANITIZE=ON -DCF_WERROR=ON \
  -DCF_TESTS=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
ctest --output-on-failure -j"$(nproc)" --timeout 1800
