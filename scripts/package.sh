#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg, starts the installed
# program under Xvfb as the desktop entry would, then removes the package and
# checks that every file it put there is gone.   ./scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DKEST4_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
(cd "$build" && rm -f kest4_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kest4_*.deb)
echo "== package: $deb"
dpkg-deb --field "$deb"

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if dpkg-query -W -f='${Status}' kest4 2>/dev/null | grep -q 'install ok installed'; then
  echo "== kest4 is installed already; removing it first"
  "${sudo_cmd[@]}" dpkg -r kest4 >/dev/null
fi

echo "== dpkg -i"
if ! "${sudo_cmd[@]}" dpkg -i "$deb"; then
  echo "== installing missing dependencies"
  "${sudo_cmd[@]}" apt-get install -f -y --no-install-recommends
fi
files=$(dpkg -L kest4 | while read -r f; do [ -d "$f" ] || echo "$f"; done)
echo "== installed files"
echo "$files"

failures=0
check() { if "$@"; then echo "ok: $*"; else echo "FAILED: $*"; failures=$((failures + 1)); fi; }

check test "$(readlink /usr/bin/kest4)" = ../lib/kest4/kest4
check test -f /usr/lib/kest4/KEST4.HLP
check test -f /usr/lib/kest4/data/Kest4Q1d.TXT
check kest4-check /usr/lib/kest4/data/Kest4Q1d.TXT
check desktop-file-validate /usr/share/applications/org.kest4.KEST4.desktop
check test "$(readlink /usr/bin/kest4-edit)" = ../lib/kest4/kest4-edit
check test -x /usr/lib/kest4/kest4-edit
check desktop-file-validate /usr/share/applications/org.kest4.KEST4.Editor.desktop

# Start as the desktop entry does: in the program folder, so that the sample
# set is the default. QFD shows the first problem at once.
echo "== starting the installed kest4 under xvfb-run"
workdir=$(sed -n 's/^Path=//p' /usr/share/applications/org.kest4.KEST4.desktop)
shot=$(mktemp --suffix=.png)
started=$(cd "$workdir" && xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  kest4 QFD & pid=$!
  for i in $(seq 1 50); do
    xwininfo -root -tree 2>/dev/null | grep -q "KEST4 - spot the faulty phrase" && break
    sleep 0.2
  done
  if kill -0 $pid 2>/dev/null && xwininfo -root -tree | grep -q "KEST4 - spot the faulty phrase"; then
    echo yes
    command -v import >/dev/null && import -window root "'"$shot"'" 2>/dev/null || true
  else
    echo no
  fi
  kill $pid 2>/dev/null; wait $pid 2>/dev/null || true') || true
check test "$started" = yes
[ -s "$shot" ] && echo "screenshot of the installed program: $shot"

echo "== dpkg -r"
"${sudo_cmd[@]}" dpkg -r kest4
left=0
while read -r f; do
  if [ -e "$f" ] || [ -L "$f" ]; then echo "left behind: $f"; left=$((left + 1)); fi
done <<<"$files"
check test "$left" -eq 0

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failure(s)"
  exit 1
fi
echo "package check: all passed"
