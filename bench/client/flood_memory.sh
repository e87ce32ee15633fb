#!/usr/bin/env bash
# Peak memory of the client listing a container from a server that ignores paging (and, with
# --ignore-limit, the size limit too): tests/client/flood_server.py on loopback, the listing by
# client_memory_probe in a process of its own. Target: within 64 MB of the probe's baseline.
#   bench/client/flood_memory.sh [BUILD_DIR] [ENTRIES]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
entries=${2:-1000000}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for mode in "" --ignore-limit; do
    : >"$out"
    python3 tests/client/flood_server.py flood "$entries" $mode >"$out" &
    server=$!
    while [ ! -s "$out" ]; do sleep 0.05; done
    line=$(VESDIR_URI="ldap://127.0.0.1:$(head -1 "$out")" VESDIR_BASE=o=Flood \
        "$build/bin/client_memory_probe" 1)
    wait $server || true
    base=$(sed 's/.*baseline_kb=\([0-9]*\).*/\1/' <<<"$line")
    peak=$(sed 's/.*peak_kb=\([0-9]*\).*/\1/' <<<"$line")
    echo "$entries entries ${mode:-(size limit kept)}: $line; growth $(((peak - base) / 1024)) MB"
done
