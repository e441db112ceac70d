#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
#   ./test.sh             the normal build (build/dev)
#   ./test.sh --sanitize  also the AddressSanitizer + UBSan build (build/asan)
set -euo pipefail
cd "$(dirname "$0")"

presets=(dev)
for arg in "$@"; do
  case "$arg" in
    --sanitize) presets+=(asan) ;;
    *) echo "usage: ./test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$(nproc)"
done
