#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one.
#   ./fuzz.sh [seconds-per-target]      (default 60)
# Each target starts from its committed seed corpus in fuzz/corpus/<target>;
# what it finds is kept in build/fuzz/corpus/<target>, outside the repository.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-60}

./scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKEST4_FUZZ=ON >/dev/null
cmake --build build/fuzz

status=0
for target in fuzz_phrasefile fuzz_clps fuzz_checker fuzz_settext; do
  work=build/fuzz/corpus/$target
  mkdir -p "$work" build/fuzz/crashes
  echo "== $target: ${seconds}s"
  if ! build/fuzz/fuzz/$target "$work" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix=build/fuzz/crashes/$target- -print_final_stats=1 2>build/fuzz/$target.log; then
    status=1
    echo "$target FAILED; see build/fuzz/$target.log and build/fuzz/crashes/"
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|cov: " build/fuzz/$target.log | tail -3
done
exit $status
