#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a short while, from
# its committed seeds in fuzz/corpus/<target>/ (never written to). A crash, sanitizer report
# or leak fails the script; the input that caused it is left in build-fuzz/findings/.
#
#   tools/run-fuzz.sh            each target 20 s
#   FUZZ_SECONDS=300 tools/run-fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
build=${RIZARE_FUZZ_BUILD_DIR:-$PWD/build-fuzz}
jobs=${RIZARE_JOBS:-4}

cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DRIZARE_BUILD_FUZZ=ON -DRIZARE_BUILD_TESTS=OFF -DRIZARE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets

mkdir -p "$build/findings"
status=0
for target in $(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x | sort); do
    name=$(basename "$target")
    work=$(mktemp -d)
    seeds=fuzz/corpus/$name
    echo "== $name (${seconds} s)"
    args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$work")
    [ -d "$seeds" ] && args+=("$seeds")
    if ! "$target" "${args[@]}" 2>"$build/findings/$name.log"; then
        tail -n 40 "$build/findings/$name.log"
        status=1
    else
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/findings/$name.log" || true
    fi
    rm -rf "$work"
done
exit $status
