#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them for a bounded time: the seconds given
# (default 480) shared fairly among the targets, at least 20 seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-480}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKALIMO_FUZZ=ON -DKALIMO_WARNINGS_AS_ERRORS=ON -DKALIMO_TESTS=OFF -DKALIMO_BENCH=OFF -DKALIMO_EXTERNAL_DATA="$PWD/build"
cmake --build build-fuzz -j"$(nproc)"
shopt -s nullglob
targets=(build-fuzz/bin/fuzz_*)
seconds=$(( ${#targets[@]} > 0 ? total / ${#targets[@]} : 0 ))
[ "$seconds" -ge 20 ] || seconds=20
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "tests/fuzz/seeds/${name#fuzz_}" ] && seeds=("tests/fuzz/seeds/${name#fuzz_}")
  # The page reader also starts from real pages when ../shared/pages is beside the clone (they
  # stay out of the repository; compressed ones are unpacked into the build tree).
  if [ "$name" = fuzz_navelo_page ] && [ -d ../shared/pages ]; then
    real=build-fuzz/real-pages
    mkdir -p "$real"
    for page in ../shared/pages/*.html ../shared/pages/*/*.html; do cp "$page" "$real/"; done
    for page in ../shared/pages/*/*.html.gz; do gzip -dc "$page" > "$real/$(basename "$page" .gz)"; done
    seeds+=("$real")
  fi
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"
done
echo "fuzz: ${#targets[@]} targets ran without a finding"
