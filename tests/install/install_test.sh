#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds a small host against the installed copy (CMake
# package and pkg-config), and runs it on the installed sample directory.
set -eu
build=$1
src=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$src/host" -B "$work/host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host" >/dev/null
"$work/host/host"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" cc -o "$work/host-pc" "$src/host/host.c" \
    $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs vesdir32)
"$work/host-pc"
echo "installed host built and ran"
