#!/usr/bin/env bash
# Installs what is missing, builds the normal, the sanitizer and a clang Release configuration and
# runs every test in each, then runs each fuzz target of fuzz/ for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
supp=$PWD/tests/e2e/lsan.supp
status=0
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
for cfg in release asan clang-release fuzz; do
    dir=build/$cfg
    only=()
    case $cfg in
    release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) opts=(-DVES_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    # A packager's clang build. The domain controller's tests are left out: the two runs above
    # check the client against it already, and its fixed ports make each run wait its turn.
    clang-release) opts=("${clang[@]}" -DCMAKE_BUILD_TYPE=Release) only=(-E '^ad[._]') ;;
    fuzz) opts=("${clang[@]}" -DVES_FUZZ=ON -DVES_BUILD_TESTS=OFF -DVES_BUILD_BENCH=OFF
                -DCMAKE_BUILD_TYPE=RelWithDebInfo) only=(-L fuzz) ;;
    esac
    cmake -S . -B "$dir" "${opts[@]}" -DVES_WERROR=ON >/dev/null
    if [ "$cfg" = fuzz ]; then cmake --build "$dir" -j"$jobs" --target fuzzers; else cmake --build "$dir" -j"$jobs"; fi
    echo "== tests: $cfg =="
    # The leak checker misreads the dynamic TLS left by modules that were loaded and unloaded
    # (google/sanitizers#1322) and crashes after passing runs; plain TLS is still checked.
    # Leaks inside system libraries are listed in tests/e2e/lsan.supp.
    (cd "$dir" && ASAN_OPTIONS="${ASAN_OPTIONS:-intercept_tls_get_addr=0}" \
        LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$supp}" \
        ctest --output-on-failure -j"$jobs" --timeout 600 "${only[@]}") || status=1
done
exit $status
