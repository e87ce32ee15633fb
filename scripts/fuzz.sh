#!/usr/bin/env bash
# Runs one fuzz target for as long as asked, from its corpus in fuzz/corpus/TARGET:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]     e.g. scripts/fuzz.sh ldif 600 -jobs=8
# TARGET is a file of fuzz/ without .cpp. New inputs collect in build/fuzz/fuzz/corpus/TARGET;
# a crash, leak or sanitizer report stops the run and leaves the input in build/fuzz/fuzz/artifacts.
# Mend the fault, then add the input to fuzz/corpus/TARGET so that the test command keeps trying it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ] || [ ! -f "fuzz/$1.cpp" ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]; targets:" \
        $(cd fuzz && ls *.cpp | sed 's/\.cpp$//') >&2
    exit 2
fi
target=$1 seconds=$2
shift 2
scripts/install-deps.sh
dir=build/fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVES_FUZZ=ON \
    -DVES_BUILD_TESTS=OFF -DVES_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "fuzz_$target"
found=$PWD/$dir/fuzz/corpus/$target
artifacts=$PWD/$dir/fuzz/artifacts
mkdir -p "$found" "$artifacts"
exec "$dir/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$artifacts/$target-" "$@" "$found" "fuzz/corpus/$target"
