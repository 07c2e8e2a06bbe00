#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Tavirel and runs every test: the normal build,
# lintian on the release build's Debian package, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/install-deps.sh

# Counts the passed and failed tests of a ctest log ("N% tests passed, F tests failed out of T").
passed=0
failed=0
count() {
  local line total fails
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$1" | tail -1)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  fails=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALIMO_WARNINGS_AS_ERRORS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600 | tee build/ctest.log
count build/ctest.log

# A user's or packager's release build, compiled only, with the compiler's default warnings:
# it must never stop on a warning that only an optimisation level shows.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALIMO_TESTS=OFF -DKALIMO_BENCH=OFF \
  -DKALIMO_EXTERNAL_DATA="$PWD/build"
cmake --build build-release -j"$jobs"

# The Debian package of that release build, checked by lintian: an error (E:) fails the run.
cpack --config build-release/CPackConfig.cmake -B build-release/package
if lintian --fail-on error build-release/package/tavirel_*.deb 2>&1 | tee build-release/lintian.log; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALIMO_SANITIZE=ON -DKALIMO_WARNINGS_AS_ERRORS=ON \
  -DKALIMO_BENCH=OFF -DKALIMO_EXTERNAL_DATA="$PWD/build"
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900 | tee build-asan/ctest.log
count build-asan/ctest.log

bash scripts/fuzz.sh "${FUZZ_SECONDS:-360}" | tee build/fuzz.log
fuzzed=$(grep -cE "^fuzzing " build/fuzz.log || true)
passed=$((passed + fuzzed))

echo "summary: $passed passed, $failed failed"
