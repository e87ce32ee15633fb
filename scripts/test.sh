#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configuration, runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
status=0
for cfg in release asan; do
    dir=build/$cfg
    if [ "$cfg" = asan ]; then opts=(-DVES_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug); else opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
    cmake -S . -B "$dir" "${opts[@]}" >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "== tests: $cfg =="
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600) || status=1
done
exit $status
