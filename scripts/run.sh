#!/usr/bin/env bash
# Set-up, build, then the application's main job. Arguments go to the rizare executable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build_dir=${RIZARE_BUILD_DIR:-$root/build}
exec "$build_dir/src/app/rizare" "$@"
