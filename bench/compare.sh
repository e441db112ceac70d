#!/usr/bin/env bash
# Measures KEST4 against its speed and memory targets, each as a ratio taken
# in this one run on this machine, and prints a table ending in
# "targets met: K/N".            bench/compare.sh [runs]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}

./scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target bench_engine bench_genfile bench_load bench_readkeep \
      bench_startup bench_minimal_qt bench_click bench_inspect bench_editor kest4 kest4-check >/dev/null
bin=build/dev/bench
work=build/bench
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen

# The generated inputs, made once.
[ -s "$work/mix100.txt" ] || "$bin/bench_genfile" "$work/mix100.txt" 100
[ -s "$work/lines1m.txt" ] || "$bin/bench_genfile" "$work/lines1m.txt" --lines 1000000
: >"$work/empty.txt"

now() { date +%s%N; }
# Median wall time in milliseconds of a command run `runs` times, the two
# commands of a comparison taking turns so that both see the same machine.
declare -A samples
time_pair() { # name-a command-a... -- name-b command-b...
  local a=$1; shift
  local cmd_a=() cmd_b=() b
  while [ "$1" != "--" ]; do cmd_a+=("$1"); shift; done
  shift; b=$1; shift; cmd_b=("$@")
  "${cmd_a[@]}" >/dev/null 2>&1; "${cmd_b[@]}" >/dev/null 2>&1 # warm the caches
  samples[$a]=""; samples[$b]=""
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(now); "${cmd_a[@]}" >/dev/null 2>&1; t1=$(now)
    samples[$a]+="$(( (t1 - t0) / 1000 )) "
    t0=$(now); "${cmd_b[@]}" >/dev/null 2>&1; t1=$(now)
    samples[$b]+="$(( (t1 - t0) / 1000 )) "
  done
}
median_ms() { tr ' ' '\n' <<<"${samples[$1]}" | grep . | sort -n |
  awk '{v[NR]=$1} END {printf "%.2f", v[int((NR+1)/2)]/1000}'; }

rows=()
met=0
total=0
row() { # what, measured, target, ok(0/1)
  total=$((total + 1))
  local verdict=no
  if [ "$4" = 1 ]; then verdict=yes; met=$((met + 1)); fi
  rows+=("| $1 | $2 | $3 | $verdict |")
}
le() { awk -v a="$1" -v b="$2" 'BEGIN {print (a <= b) ? 1 : 0}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

notes=()
echo "== the floors of a load: wc -l keeps nothing; read-and-keep reads into one buffer and keeps it"
time_pair floor "$bin/bench_readkeep" "$work/mix100.txt" -- wc wc -l "$work/mix100.txt"
floor_ms=$(median_ms floor); wc_ms=$(median_ms wc)
notes+=("read-and-keep floor, 100 MB: ${floor_ms} ms; wc -l: ${wc_ms} ms ($(ratio "$floor_ms" "$wc_ms")x)")

echo "== loading: 100 MB phrase file against the read-and-keep floor ($runs runs each)"
time_pair load "$bin/bench_load" "$work/mix100.txt" -- floor "$bin/bench_readkeep" "$work/mix100.txt"
load_ms=$(median_ms load); floor_ms=$(median_ms floor)
load_ratio=$(ratio "$load_ms" "$floor_ms")
row "loading 100 MB (load + clean + validate) vs the read-and-keep floor" \
    "${load_ms} ms vs ${floor_ms} ms = ${load_ratio}x" "<= 1.25x" "$(le "$load_ratio" 1.25)"

echo "== the window's load path: the real window with QFD on 100 MB, less the same on the sample set"
# QP keeps 32 characters: the window is started in the folder of the file.
big_startup() { (cd "$work" && "$OLDPWD/$bin/bench_startup" QFD QP: QF:mix100.txt); }
time_pair bigstart big_startup -- smallstart "$bin/bench_startup" QFD
window_ms=$(awk -v a="$(median_ms bigstart)" -v b="$(median_ms smallstart)" 'BEGIN {printf "%.2f", a - b}')
window_ratio=$(ratio "$window_ms" "$load_ms")
row "the window's load path, 100 MB, to the first problem painted vs the engine's load" \
    "${window_ms} ms vs ${load_ms} ms = ${window_ratio}x" "<= 1.2x" "$(le "$window_ratio" 1.2)"

echo "== kest4-check's report on 100 MB against the engine's load"
time_pair check build/dev/checker/kest4-check "$work/mix100.txt" -- load "$bin/bench_load" "$work/mix100.txt"
check_ms=$(median_ms check); load_ms2=$(median_ms load)
check_ratio=$(ratio "$check_ms" "$load_ms2")
row "kest4-check report, 100 MB: time vs the engine's load" \
    "${check_ms} ms vs ${load_ms2} ms = ${check_ratio}x" "<= 1.5x" "$(le "$check_ratio" 1.5)"
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
check_kib=$(peak_kib build/dev/checker/kest4-check "$work/mix100.txt")
load_kib=$(peak_kib "$bin/bench_load" "$work/mix100.txt")
mem_ratio=$(ratio "$check_kib" "$load_kib")
row "kest4-check report, 100 MB: peak memory vs the engine's load" \
    "${check_kib} KiB vs ${load_kib} KiB = ${mem_ratio}x" "<= 1.2x" "$(le "$mem_ratio" 1.2)"

echo "== inspecting a set in memory, as the set editor does while a teacher types (Google Benchmark)"
csv=$("$bin/bench_inspect" --benchmark_format=csv --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null)
inspect_ms() { grep "^\"InspectText/$1/real_time_median\"" <<<"$csv" | cut -d, -f4; }
inspect_1mb=$(printf '%.2f' "$(inspect_ms 1)")
notes+=("inspecting 9 MB (about 100,000 lines) in memory: $(printf '%.2f' "$(inspect_ms 9)") ms")
row "inspecting a 1 MB set in memory (the editor's check)" "${inspect_1mb} ms" "< 50 ms" \
    "$(le "$inspect_1mb" 49.999)"

echo "== the set editor: its check, opening 20 MB, keystrokes in 100,000 lines while checked"
while read -r name value unit; do
  notes+=("set editor, ${name//_/ }: ${value} ${unit}")
done < <("$bin/bench_editor" 2>/dev/null)

echo "== load memory"
read -r _ lines _ kept _ rss_file _ _ < <("$bin/bench_load" "$work/mix100.txt" --stats)
read -r _ _ _ _ _ rss_empty _ _ < <("$bin/bench_load" "$work/empty.txt" --stats)
extra_kib=$((rss_file - rss_empty))
allowed_kib=$(awk -v k="$kept" -v l="$lines" 'BEGIN {printf "%d", (1.2 * k + 16 * l) / 1024}')
row "load memory: peak RSS above an empty file" \
    "${extra_kib} KiB for ${kept} bytes kept, ${lines} lines" "<= ${allowed_kib} KiB" \
    "$(le "$extra_kib" "$allowed_kib")"

echo "== forming a problem (Google Benchmark)"
csv=$("$bin/bench_engine" --benchmark_filter=FormProblem --benchmark_format=csv \
      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null)
ns() { grep "^\"$1_median\"" <<<"$csv" | cut -d, -f4; }
uniform_1k=$(ns "FormProblem/uniform/1000/0")
worst=0
for case in "FormProblem/uniform/1048576/0" "FormProblem/oneTarget/1048576/1" \
            "FormProblem/threeOthers/1048576/2"; do
  t=$(ns "$case")
  echo "   $case: ${t} ns"
  worst=$(awk -v a="$worst" -v b="$t" 'BEGIN {print (b > a) ? b : a}')
done
echo "   FormProblem/uniform/1000/0: ${uniform_1k} ns"
grep -E '_BigO' <<<"$csv" | cut -d, -f1,3,5 | sed 's/^/   fit: /' || true
form_ratio=$(ratio "$worst" "$uniform_1k")
row "forming a problem: 1M-line worst case vs 1k uniform" \
    "$(printf '%.0f' "$worst") ns vs $(printf '%.0f' "$uniform_1k") ns = ${form_ratio}x" "<= 2x" \
    "$(le "$form_ratio" 2)"

echo "== start-up until the first problem is painted, against a minimal Qt program"
time_pair startup "$bin/bench_startup" QFD -- minimal "$bin/bench_minimal_qt"
start_ms=$(median_ms startup); minimal_ms=$(median_ms minimal)
start_ratio=$(ratio "$start_ms" "$minimal_ms")
row "start-up (kest4 QFD, sample set) vs minimal Qt window" \
    "${start_ms} ms vs ${minimal_ms} ms = ${start_ratio}x" "<= 1.15x" "$(le "$start_ratio" 1.15)"

echo "== a right click to the next problem on screen, 1M-line list"
read -r _ click_lines < <("$bin/bench_click" "$work/lines1m.txt" 2000 | head -1)
read -r _ click_us _ click_p90 _ _ < <("$bin/bench_click" "$work/lines1m.txt" 2000 | tail -1)
row "a click: right click to next problem painted (${click_lines} lines)" \
    "median ${click_us} us (90%: ${click_p90} us)" "< 1000 us" "$(le "$click_us" 999.999)"

echo
printf '%s\n' "${notes[@]}"
echo
echo "| what | measured | target | met |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "targets met: ${met}/${total}"
