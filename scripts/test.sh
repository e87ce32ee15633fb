#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration, runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
supp=$PWD/tests/e2e/lsan.supp
status=0
for cfg in release asan; do
    dir=build/$cfg
    if [ "$cfg" = asan ]; then opts=(-DVES_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug); else opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
    cmake -S . -B "$dir" "${opts[@]}" -DVES_WERROR=ON >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "== tests: $cfg =="
    # The leak checker misreads the dynamic TLS left by modules that were loaded and unloaded
    # (google/sanitizers#1322) and crashes after passing runs; plain TLS is still checked.
    # Leaks inside system libraries are listed in tests/e2e/lsan.supp.
    (cd "$dir" && ASAN_OPTIONS="${ASAN_OPTIONS:-intercept_tls_get_addr=0}" \
        LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$supp}" \
        ctest --output-on-failure -j"$jobs" --timeout 600) || status=1
done
exit $status
