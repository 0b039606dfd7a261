#!/usr/bin/env bash
# The run command on a server: from a fresh clone, with no display, no session bus and an empty
# home, it must end by itself, successfully, leaving the two screenshots it promises (the sign-in
# window, then the browser after signing in) and no process behind; run again and sent SIGTERM
# at its sign-in window, it must leave no process behind either.
# Usage: run_check.sh <source folder> <compiler cache folder> <folder for the screenshots>
set -euo pipefail
source=$(cd "$1" && pwd)
cache=$2
out=$3
for tool in git timeout identify compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (scripts/deps.sh installs it)"
        exit 77
    fi
done
git -C "$source" rev-parse --verify -q HEAD >/dev/null || { echo "SKIP: $source is no git clone"; exit 77; }
# Without the compiler cache the clone's build would be a full one, some ten minutes or more.
[ -n "$cache" ] || { echo "SKIP: no compiler cache"; exit 77; }

work=$(mktemp -d)
home=$work/home
mkdir "$home"
# Every process the run starts inherits its home: those still running when it ends.
leftovers() { grep -lzxF "HOME=$home" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true; }
end() {
    local pid
    for pid in $(leftovers); do kill "$pid" 2>/dev/null || true; done
    # A program stuck waiting on a question no one sees does not end when asked.
    for _ in $(seq 50); do
        [ -n "$(leftovers)" ] || break
        sleep 0.1
    done
    for pid in $(leftovers); do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap end EXIT

git clone -q "$source" "$work/clone"
# The locale is part of what the compiler cache compares: the one the trees here were built in.
kept=(PATH="$PATH" HOME="$home" CCACHE_DIR="$cache" KERLO_LOCAL_PORT=0)
for name in LANG LC_ALL LC_CTYPE LC_MESSAGES; do
    if [ -n "${!name:-}" ]; then kept+=("$name=${!name}"); fi
done
# The clone's tree built first as run.sh builds it, so that the bound below is the run's alone.
SECONDS=0
env -i "${kept[@]}" CCACHE_STATSLOG="$work/ccache.log" bash -c \
    'source "$1/scripts/trees.sh" && build_program' sh "$work/clone" >"$work/build.log" 2>&1 ||
    { echo "FAIL: the clone did not build"; tail -n 50 "$work/build.log"; exit 1; }
echo "The clone's tree took $SECONDS s to build; the compiler cache:"
CCACHE_DIR="$cache" CCACHE_STATSLOG="$work/ccache.log" ccache --show-log-stats | grep -E 'Hits|Misses' || true
status=0
SECONDS=0
env -i "${kept[@]}" timeout 300 "$work/clone/scripts/run.sh" >"$work/run.log" 2>&1 || status=$?
echo "run.sh ended with status $status after $SECONDS s"
if [ "$status" -ne 0 ]; then
    if [ "$status" -eq 124 ]; then echo "FAIL: run.sh did not end within 300 s"; else echo "FAIL: run.sh failed"; fi
    tail -n 50 "$work/run.log"
    exit 1
fi

# What the run started ends with it.
for _ in $(seq 100); do
    [ -n "$(leftovers)" ] || break
    sleep 0.1
done
left=$(leftovers)
if [ -n "$left" ]; then
    echo "FAIL: processes of the run are left behind:"
    ps -o pid,args -p "$(paste -sd, <<<"$left")" || true
    exit 1
fi

signin=$work/clone/build/lumarin-run-signin.png
signedin=$work/clone/build/lumarin-run.png
for shot in "$signin" "$signedin"; do
    [ -s "$shot" ] || { echo "FAIL: no $(basename "$shot")"; tail -n 50 "$work/run.log"; exit 1; }
done
cp "$signin" "$out/run_check-signin.png"
cp "$signedin" "$out/run_check-signedin.png"
for shot in "$signin" "$signedin"; do
    read -r width height colours < <(identify -format '%w %h %k\n' "$shot")
    echo "$(basename "$shot"): $width x $height, $colours colours"
    if [ "$width" -ne 1280 ] || [ "$height" -ne 800 ] || [ "$colours" -lt 64 ]; then
        echo "FAIL: $(basename "$shot") is not a drawn screen"
        exit 1
    fi
done
# The browser took the sign-in window's place: most of the screen changed.
changed=$(compare -metric AE "$signin" "$signedin" null: 2>&1 || true)
echo "Pixels that differ: $changed"
if [ "${changed%.*}" -lt 100000 ]; then
    echo "FAIL: the signed-in screen is much the same as the sign-in one"
    exit 1
fi

# Stopped as timeout, a CI job's cancel or kill stop it: SIGTERM to the process started, once the
# sign-in window is up, ends the run and leaves none of its processes (its bus, keyring, X
# server, kerlo-local and Lumarin).
env -i "${kept[@]}" "$work/clone/scripts/run.sh" >"$work/term.log" 2>&1 &
run_pid=$!
for _ in $(seq 3000); do
    if grep -q '^Sign-in window saved to' "$work/term.log" || ! kill -0 "$run_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
grep -q '^Sign-in window saved to' "$work/term.log" ||
    { echo "FAIL: the run to be stopped showed no sign-in window"; tail -n 50 "$work/term.log"; exit 1; }
kill -TERM "$run_pid"
SECONDS=0
while ((SECONDS < 30)); do
    if ! kill -0 "$run_pid" 2>/dev/null && [ -z "$(leftovers)" ]; then break; fi
    sleep 0.1
done
if kill -0 "$run_pid" 2>/dev/null; then
    echo "FAIL: run.sh did not end within 30 s of SIGTERM"
    tail -n 50 "$work/term.log"
    exit 1
fi
status=0
wait "$run_pid" || status=$?
echo "run.sh ended with status $status $SECONDS s after SIGTERM"
left=$(leftovers)
if [ -n "$left" ]; then
    echo "FAIL: processes of the stopped run are left behind:"
    ps -o pid,args -p "$(paste -sd, <<<"$left")" || true
    exit 1
fi
[ "$status" -eq 143 ] || { echo "FAIL: run.sh ended with $status, not as stopped by SIGTERM"; tail -n 50 "$work/term.log"; exit 1; }
echo "PASS"
