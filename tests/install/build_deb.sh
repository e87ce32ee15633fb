# Sourced: build_deb SRC WORK builds the Debian package of SRC as a packager would (Release,
# prefix /usr, warnings as errors, no tests) in WORK/build and sets deb to the one .deb made.
# The caller's fail() reports what went wrong; WORK/log holds the failed step's output.
build_deb() {
    local src=$1 work=$2 debs
    cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DVES_BUILD_TESTS=OFF -DVES_BUILD_BENCH=OFF -DVES_WERROR=ON >"$work/log" 2>&1 ||
        { cat "$work/log"; fail "configure failed"; }
    cmake --build "$work/build" -j"$(nproc)" >"$work/log" 2>&1 || { cat "$work/log"; fail "build failed"; }
    (cd "$work/build" && cpack -G DEB >"$work/log" 2>&1) || { cat "$work/log"; fail "cpack failed"; }
    debs=("$work"/build/vesdir32_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one .deb: ${debs[*]}"
    deb=${debs[0]}
}
