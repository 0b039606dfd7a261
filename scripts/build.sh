#!/usr/bin/env bash
# Configures and builds one tree, all of it or the targets named after "--":
# scripts/build.sh <build-dir> [extra cmake options...] [-- targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
shift
options=()
while (($#)) && [ "$1" != -- ]; do
    options+=("$1")
    shift
done
targets=()
if (($#)); then
    shift
    if (($#)); then targets=(--target "$@"); fi
fi
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths under the clone are hashed relative to it and the build folder is left out of the
    # hash, so a fresh clone at another path (as CI makes) finds what an earlier one compiled.
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    # Both trees' objects fit, so that one tree's build does not push out the other's.
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
fi
cmake -S "$root" -B "$build_dir" -G Ninja "${launcher[@]}" "${options[@]}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
