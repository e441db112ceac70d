#!/usr/bin/env bash
# kest4-check's output, byte for byte, on the question files of the tests
# and the fuzzer's seeds (the general set among them; the shipped sets
# themselves change with their content, not with the checker). Each
# file's report, --list and --problems (a fixed seed, both modes) and exit
# status are kept in tests/checker/outputs/; a change to the checker that
# changes any of them fails here, so a rework of its insides can show it
# changes nothing.
#   outputs.sh KEST4-CHECK            compare
#   outputs.sh KEST4-CHECK --update   write the kept outputs anew
set -euo pipefail
check=$(realpath "$1")
update=${2:-}
cd "$(dirname "$0")/../.."
kept=tests/checker/outputs

run() { # file, name of the output, arguments...
  local file=$1 name=$2
  shift 2
  local status=0
  "$check" "$@" "$file" >"$work/out" 2>"$work/err" || status=$?
  { cat "$work/out"; echo "-- stderr"; cat "$work/err"; echo "-- exit $status"; } >"$work/$name"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for file in tests/checker/fixtures/* tests/window/fixtures/*.txt \
            fuzz/corpus/fuzz_checker/*; do
  [ -f "$file" ] || continue
  base=$(echo "$file" | tr '/' '_')
  for kind in report list right wrong; do
    case $kind in
      report) run "$file" "$kind" ;;
      list) run "$file" "$kind" --list ;;
      right) run "$file" "$kind" --problems 20 --seed 7 --mode right ;;
      wrong) run "$file" "$kind" --problems 20 --seed 7 --mode wrong ;;
    esac
    expected="$kept/$base.$kind"
    if [ "$update" = --update ]; then
      cp "$work/$kind" "$expected"
    elif ! cmp -s "$work/$kind" "$expected"; then
      echo "outputs.sh: kest4-check's $kind of $file differs from $expected:" >&2
      diff "$expected" "$work/$kind" | head -20 >&2 || true
      failed=1
    fi
  done
done
[ $failed -eq 0 ] || echo "outputs.sh: if the change is meant, keep the new outputs:" \
  "tests/checker/outputs.sh build/dev/checker/kest4-check --update" >&2
exit $failed
