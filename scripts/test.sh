#!/usr/bin/env bash
# Builds everything and runs every test headless, then the damaged-table suite again
# under AddressSanitizer. Build folders: build/ and build-asan/ beside the sources.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$jobs"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"
# Tests that need the Borland sample tables skip without them; say so once.
if grep -q "Borland sample tables not found" "$here/build/Testing/Temporary/LastTest.log" 2>/dev/null; then
  echo "Skipped: $(grep -c '^SKIP.*Borland sample tables not found' "$here/build/Testing/Temporary/LastTest.log") test functions that need the Borland sample tables:"
  grep -m1 -o "Borland sample tables not found.*" "$here/build/Testing/Temporary/LastTest.log"
fi

cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTROVIX_ASAN=ON -DTROVIX_BENCH=OFF >/dev/null
cmake --build "$here/build-asan" -j "$jobs" --target tst_pxdamaged tst_pxfuzzwrite tst_pxsplit tst_pxblobbatch tst_rtf tst_rtfhostile
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" --output-on-failure -L asan
