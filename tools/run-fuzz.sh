#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a while from its seeds: fuzz/corpus/<target>/ and what fuzz/seeds.txt names
# (resources, test fixtures), never written to. A crash, sanitizer report, leak or timeout
# fails the script; the input that caused it is left in <build>/findings/.
#
#   tools/run-fuzz.sh                              every target 20 s
#   FUZZ_SECONDS=600 tools/run-fuzz.sh layout_fuzzer   one target for ten minutes
#
# RIZARE_FUZZ_BUILD_DIR: the build folder (default build-fuzz; CI passes its AddressSanitizer
# folder, which builds the targets beside the tests). FUZZ_JOBS: targets run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${FUZZ_SECONDS:-20}
build=${RIZARE_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${RIZARE_JOBS:-3}
parallel=${FUZZ_JOBS:-1}

if [ ! -f "$build/CMakeCache.txt" ]; then
    command -v clang++ >/dev/null || { echo "clang++ missing: scripts/setup.sh installs it"; exit 1; }
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S . -B "$build" "${generator[@]}" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRIZARE_SANITIZE=address \
        -DRIZARE_BUILD_FUZZ=ON -DRIZARE_BUILD_TESTS=OFF -DRIZARE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$jobs" --target fuzz_targets

# Seeds and dictionary of a target from fuzz/seeds.txt.
extras() {
    sed -n "s/^$1:[[:space:]]*//p" fuzz/seeds.txt
}

run_one() {
    local target=$1 name
    name=$(basename "$target")
    local work log args=()
    work=$(mktemp -d)
    log="$build/findings/$name.log"
    args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix="$build/findings/$name-" "$work")
    [ -d "fuzz/corpus/$name" ] && args+=("fuzz/corpus/$name")
    for extra in $(extras "$name"); do
        case $extra in
        *.dict) args+=(-dict="$extra") ;;
        *) args+=("$extra") ;;
        esac
    done
    if "$target" "${args[@]}" >"$log" 2>&1; then
        echo "== $name (${seconds} s): $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding"
        rm -rf "$work"
        return 0
    fi
    echo "== $name (${seconds} s): FAILED, see $log"
    tail -n 40 "$log"
    rm -rf "$work"
    return 1
}

mkdir -p "$build/findings"
targets=()
for target in $(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x | sort); do
    if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "$(basename "$target")"; then
        targets+=("$target")
    fi
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets to run"; exit 1; }

status=0
running=0
pids=()
for target in "${targets[@]}"; do
    run_one "$target" &
    pids+=($!)
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
        running=$((running - 1))
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit $status
