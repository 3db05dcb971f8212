#!/usr/bin/env bash
# Builds the terminal, creates the demo tree in demo/ and lists its tables.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target trovix-demo-tree trovix-table
tree="$here/demo"
"$here/build/tools/trovix-demo-tree" --force "$tree"
echo
echo "Tables of the demo tree:"
find "$tree" -iname '*.db' | sort | while read -r table; do
  printf '%-60s %s records\n' "${table#$tree/}" \
    "$("$here/build/tools/trovix-table" info "$table" | sed -n 's/.*"recordsInBlocks": *\([0-9]*\).*/\1/p')"
done
