#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tavirel and runs every test: the normal build,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz
# targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALIMO_SANITIZE=ON \
  -DKALIMO_BENCH=OFF -DKALIMO_EXTERNAL_DATA="$PWD/build"
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900

bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
