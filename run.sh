#!/usr/bin/env bash
# Installs what is missing, builds, and starts KEST4 from the repository's
# root folder, so that data/Kest4Q1d.TXT is the default question set; with
# --edit, the set editor instead.
#   ./run.sh [clps...]      for example: ./run.sh QFD
#   ./run.sh --edit [FILE]  for example: ./run.sh --edit data/KEST4Tenses.TXT
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

if [ "${1:-}" = --edit ]; then
  shift
  exec build/dev/editor/kest4-edit "$@"
fi

program=build/dev/app/kest4
if [ ! -x "$program" ]; then
  echo "run.sh: the KEST4 window is not built yet ($program is missing)." >&2
  echo "run.sh: the question-set checker is: build/dev/checker/kest4-check FILE" >&2
  exit 1
fi
exec "$program" "$@"
