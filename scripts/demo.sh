#!/usr/bin/env bash
# Builds the terminal, creates the demo tree in demo/ (once), lists its tables and starts
# the terminal on it for client 1, station 1 in tablet mode (log in by short sign and
# password). Extra arguments replace "1 1 /TabletLogin".
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target trovix trovix-demo-tree trovix-table
tree="$here/demo"
if [ ! -f "$tree/KURVANTO.EXE" ]; then
  "$here/build/tools/trovix-demo-tree" --force "$tree" >/dev/null
fi
echo "Tables of the demo tree in $tree:"
find "$tree" -iname '*.db' | sort | while read -r table; do
  printf '  %-50s %s records\n' "${table#$tree/}" \
    "$("$here/build/tools/trovix-table" info "$table" | sed -n 's/.*"recordsInBlocks": *\([0-9]*\).*/\1/p')"
done
echo "Demo users, passwords and keys: $tree/DEMO.txt"

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(1 1 /TabletLogin)
export TROVIX_PROGRAM_DIR="$tree"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$here/build/src/trovix" "${args[@]}"
fi
cat <<MSG

No display here. To see the terminal, start it on Qt's VNC platform and connect any
VNC viewer to port 5900 of this machine:

  TROVIX_PROGRAM_DIR="$tree" QT_QPA_PLATFORM=vnc:size=1024x768 "$here/build/src/trovix" ${args[*]}

or run it under a virtual X server:

  TROVIX_PROGRAM_DIR="$tree" xvfb-run -s "-screen 0 1024x768x24" "$here/build/src/trovix" ${args[*]}
MSG
