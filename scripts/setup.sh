#!/usr/bin/env bash
# Installs the Debian packages listed in deps/*.txt that are missing, then configures and
# builds the project into build/ (or $RIZARE_BUILD_DIR). Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${RIZARE_BUILD_DIR:-$root/build}

wanted=$(grep -hv '^\s*#' "$root"/deps/*.txt | awk 'NF {print $1}' | sort -u)
missing=()
for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -q
    $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# ccache hits across clones and worktrees: paths below the root are hashed relative.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The normal, AddressSanitizer and ThreadSanitizer builds together outgrow ccache's default
# 5 GB; with less they evict each other within one CI run.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    # A new folder is built as CI's normal build is: sources compiled in batches of 32 and line
    # tables for debug information; a cold build takes less than half the time. A folder that
    # is edited and rebuilt often may compile file by file (-DRIZARE_UNITY_BATCH=0: a changed
    # source then recompiles alone, not with its batch), one for a debugger may keep full debug
    # information (-DRIZARE_LINE_TABLES=OFF). RIZARE_CMAKE_ARGS comes last and wins.
    cmake -S "$root" -B "$build_dir" "${generator[@]}" -DRIZARE_UNITY_BATCH=32 -DRIZARE_LINE_TABLES=ON \
        ${RIZARE_CMAKE_ARGS:-}
fi
jobs=${RIZARE_JOBS:-$(nproc)}
# RIZARE_BUILD_TARGETS narrows the build (e.g. "tests_threads" for the ThreadSanitizer run).
targets=()
for t in ${RIZARE_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
