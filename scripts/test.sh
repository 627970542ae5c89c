#!/usr/bin/env bash
# Set-up, build, then every test through CTest. Extra arguments go to ctest (e.g. -L core).
#
# Each suite runs its tests in a shuffled order; the seed is printed first, and
# RIZARE_TEST_SEED=N repeats an order (RIZARE_TEST_SEED=off keeps the written order).
# A failing suite is not run again: a test that fails only sometimes is a fault to fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build_dir=${RIZARE_BUILD_DIR:-$root/build}
jobs=${RIZARE_JOBS:-$(nproc)}
cd "$build_dir"
seed=${RIZARE_TEST_SEED:-$((RANDOM % 99999 + 1))}
if [ "$seed" != off ]; then
    export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed
    echo "test order: shuffled, seed $seed (RIZARE_TEST_SEED=$seed repeats it)"
fi
ctest --output-on-failure --no-tests=error -j "$jobs" "$@" || {
    status=$?
    [ "$seed" != off ] && echo "test order was shuffled with seed $seed: RIZARE_TEST_SEED=$seed $0 $* repeats it"
    exit $status
}
