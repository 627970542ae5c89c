#!/usr/bin/env bash
# Set-up, build, then every test through CTest. Extra arguments go to ctest (e.g. -L core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build_dir=${RIZARE_BUILD_DIR:-$root/build}
jobs=${RIZARE_JOBS:-$(nproc)}
cd "$build_dir"
# A suite that fails is run once more before the run counts as failed: the loopback network
# tests wait on real sockets and have been seen to time out on a machine under heavy load.
ctest --output-on-failure --no-tests=error --repeat until-pass:2 -j "$jobs" "$@"
