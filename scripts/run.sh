#!/usr/bin/env bash
# Set-up, build, then the application's main job. Arguments go to the rizare executable.
#
# Builds only what the main job needs: the application and the package it loads (images,
# sounds, the initial store with the training plans). scripts/test.sh builds the rest (tests,
# benchmarks, tools) in the same build folder. RIZARE_BUILD_TARGETS chooses other targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
RIZARE_BUILD_TARGETS=${RIZARE_BUILD_TARGETS:-rizare} "$root/scripts/setup.sh"
build_dir=${RIZARE_BUILD_DIR:-$root/build}
exec "$build_dir/src/app/rizare" "$@"
