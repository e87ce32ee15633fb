#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the picker on the shipped sample
# directory. With a display it opens a window; without one it writes a snapshot and prints the
# tree as text. Extra arguments go to the picker (see build/release/bin/vesdir-pick --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target vesdir-pick vesdir32 netwin32 locwin32 clxwin32
picker=build/release/bin/vesdir-pick
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$picker" "$@"
fi
mkdir -p out
"$picker" --snapshot out/picker.png "$@"
echo "snapshot written to out/picker.png"
