#!/usr/bin/env bash
# Makes the README's pictures from the real program: the window in play in
# both modes and with the About text open, and the help window.
#   ./scripts/screenshot.sh [output-folder]     (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
mkdir -p "$out"
./scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target kest4-screenshot
# From the repository root with QFD: the sample set opens at once.
QT_QPA_PLATFORM=offscreen build/dev/tools/kest4-screenshot "$out" QFD
