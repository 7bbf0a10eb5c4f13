#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs each for a
# number of seconds on a copy of its corpus, `jobs` targets at a time.
#
#   fuzz/run.sh <build dir> <seconds> <jobs> [target...]     (make fuzz FUZZ_SECONDS=N)
#
# The copies live in <build dir>/work/<target>/, so new inputs stay out of the tree unless
# they are copied into fuzz/corpus/ by hand. A failing input is saved as
# <build dir>/artifacts/<target>-crash-*, and each target's output as
# <build dir>/logs/<target>.log. Exits non-zero when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 3 ]; then
  echo "usage: $0 <build dir> <seconds> <jobs> [target...]" >&2
  exit 2
fi
build=$1 seconds=$2 jobs=$3
shift 3

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON \
  -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_DEMO=OFF -DVORN_BUILD_TOOLS=OFF \
  -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
MAKEFLAGS= MAKELEVEL= cmake --build "$build" -j "$jobs" --target fuzz_targets

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ls fuzz/corpus)
fi
mkdir -p "$build/work" "$build/artifacts" "$build/logs"
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/$t" ] || { echo "fuzz: no corpus for $t" >&2; exit 2; }
  mkdir -p "$build/work/$t"
  cp "fuzz/corpus/$t"/* "$build/work/$t/"
done

run_one() {
  local t=$1 log="$build/logs/$1.log"
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$build/work/$t" >"$log" 2>&1; then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz $t: ${runs:-?} runs, $cov, no failure"
  else
    echo "fuzz $t: FAILED (log: $log)"
    grep -v '^#' "$log" | tail -30
    return 1
  fi
}
export -f run_one
export build seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
