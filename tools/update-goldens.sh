#!/usr/bin/env bash
# Rewrites the golden files of golden-file tests from the current output, then shows what
# changed. Extra arguments go to ctest (default: the ui label), e.g. tools/update-goldens.sh -L ui
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${RIZARE_BUILD_DIR:-$root/build}
cmake --build "$build_dir" -j "${RIZARE_JOBS:-4}"
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(-L ui)
(cd "$build_dir" && RIZARE_UPDATE_GOLDENS=1 ctest --output-on-failure "${args[@]}")
git -C "$root" status --short -- 'tests/**/golden/*'
