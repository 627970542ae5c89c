#!/usr/bin/env bash
# Set-up, build, then every test through CTest. Extra arguments go to ctest (e.g. -L core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build_dir=${RIZARE_BUILD_DIR:-$root/build}
jobs=${RIZARE_JOBS:-$(nproc)}
cd "$build_dir"
ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
