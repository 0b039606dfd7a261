#!/usr/bin/env bash
# Builds and runs every suite twice: once as is, once under AddressSanitizer with
# UndefinedBehaviorSanitizer. Suites run inside a private D-Bus session with an unlocked
# gnome-keyring, on Qt's offscreen platform, with a throw-away HOME. A failed suite is not run
# again: a suite that fails only sometimes is a fault to mend. A compiler warning fails the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

# Most suites wait on kerlo-local, the keyring or an X server rather than compute: on a small
# machine, run at least four. Half of them, two at least, may be X server scripts, which start
# first (see tests/CMakeLists.txt).
jobs=$(nproc)
if ((jobs < 4)); then jobs=4; fi
xservers=$((jobs / 2))
phase() { echo "== $1 took $((SECONDS - started)) s"; started=$SECONDS; }
started=$SECONDS
# shellcheck source=trees.sh
source "$root/scripts/trees.sh"
build_tree build
phase "build"
build_tree build-asan
phase "build-asan"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
failed=()
for tree in build build-asan; do
    echo "== ctest in $tree"
    home=$(mktemp -d)
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"xservers": [{"id": "0", "slots": %d}]}]}\n' \
        "$xservers" >"$home/xservers.json"
    if ! HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
        dbus-run-session -- sh -c '
            echo -n lumarin | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
            exec ctest --test-dir "$1" --output-on-failure -j "$2" --resource-spec-file "$3"
        ' sh "$root/$tree" "$jobs" "$home/xservers.json"; then
        status=1
        failed+=("$tree")
    fi
    rm -rf "$home"
    phase "ctest in $tree"
done

# The failures' own lines last, where a long run's end is read first.
for tree in "${failed[@]}"; do
    echo "== what failed in $tree"
    grep -E -A2 '^(FAIL!|FAIL:|QFATAL|XPASS)|Received signal|Sanitizer|Test timeout|^[A-Za-z_./]+: line [0-9]+:' \
        "$root/$tree/Testing/Temporary/LastTest.log" | head -n 200 || true
done
exit $status
