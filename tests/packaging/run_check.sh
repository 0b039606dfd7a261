#!/usr/bin/env bash
# The run command on a server: from a fresh clone, with no display, no session bus and an empty
# home, it must end by itself, successfully, leaving the two screenshots it promises (the sign-in
# window, then the browser after signing in) and no process behind, also when the files the
# programs it starts in the background write come late; run again and sent SIGTERM at its
# sign-in window, once it is saved and while the script waits out its opening animation, it must
# end at once and leave no process behind either.
# Usage: run_check.sh <source folder> <compiler cache folder> <folder for the screenshots>
set -euo pipefail
source=$(cd "$1" && pwd)
cache=$2
out=$3
for tool in git timeout identify compare cc; do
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
signin=$work/clone/build/lumarin-run-signin.png
signedin=$work/clone/build/lumarin-run.png

# run_through <what> [variable=value...]: run.sh, with the variables given besides, must end by
# itself with status 0, leave no process and the two screenshots, drawn, the second one the
# browser.
run_through() {
    local what=$1 log=$work/$1.log status=0 shot width height colours changed left
    shift
    rm -f "$signin" "$signedin"
    SECONDS=0
    env -i "${kept[@]}" "$@" timeout 300 "$work/clone/scripts/run.sh" >"$log" 2>&1 || status=$?
    echo "run.sh ($what) ended with status $status after $SECONDS s"
    if [ "$status" -ne 0 ]; then
        if [ "$status" -eq 124 ]; then
            echo "FAIL: run.sh ($what) did not end within 300 s"
        else
            echo "FAIL: run.sh ($what) failed"
        fi
        tail -n 50 "$log"
        exit 1
    fi

    # What the run started ends with it.
    for _ in $(seq 100); do
        [ -n "$(leftovers)" ] || break
        sleep 0.1
    done
    left=$(leftovers)
    if [ -n "$left" ]; then
        echo "FAIL: processes of the run ($what) are left behind:"
        ps -o pid,args -p "$(paste -sd, <<<"$left")" || true
        exit 1
    fi

    for shot in "$signin" "$signedin"; do
        [ -s "$shot" ] || { echo "FAIL: no $(basename "$shot") ($what)"; tail -n 50 "$log"; exit 1; }
    done
    for shot in "$signin" "$signedin"; do
        read -r width height colours < <(identify -format '%w %h %k\n' "$shot")
        echo "$(basename "$shot"): $width x $height, $colours colours"
        if [ "$width" -ne 1280 ] || [ "$height" -ne 800 ] || [ "$colours" -lt 64 ]; then
            echo "FAIL: $(basename "$shot") ($what) is not a drawn screen"
            exit 1
        fi
    done
    # The browser took the sign-in window's place: most of the screen changed.
    changed=$(compare -metric AE "$signin" "$signedin" null: 2>&1 || true)
    echo "Pixels that differ: $changed"
    if [ "${changed%.*}" -lt 100000 ]; then
        echo "FAIL: the signed-in screen is much the same as the sign-in one ($what)"
        exit 1
    fi
}

# stop_run <what> <condition> [variable=value...]: run.sh, with the variables given besides, is
# sent SIGTERM once the condition (a command given the run's log) holds, as timeout, a CI job's
# cancel or kill stop it; it must end with 143 and leave none of its processes (its bus,
# keyring, X server, kerlo-local and Lumarin).
stop_run() {
    local what=$1 condition=$2 log=$work/$1.log run_pid status=0 left
    shift 2
    : >"$log"
    env -i "${kept[@]}" "$@" "$work/clone/scripts/run.sh" >"$log" 2>&1 &
    run_pid=$!
    for _ in $(seq 3000); do
        if "$condition" "$log" || ! kill -0 "$run_pid" 2>/dev/null; then break; fi
        sleep 0.1
    done
    "$condition" "$log" ||
        { echo "FAIL: the run to be stopped ($what) never got there"; tail -n 50 "$log"; exit 1; }
    kill -TERM "$run_pid"
    SECONDS=0
    while ((SECONDS < 30)); do
        if ! kill -0 "$run_pid" 2>/dev/null && [ -z "$(leftovers)" ]; then break; fi
        sleep 0.1
    done
    if kill -0 "$run_pid" 2>/dev/null; then
        echo "FAIL: run.sh ($what) did not end within 30 s of SIGTERM"
        tail -n 50 "$log"
        exit 1
    fi
    wait "$run_pid" || status=$?
    echo "run.sh ($what) ended with status $status $SECONDS s after SIGTERM"
    left=$(leftovers)
    if [ -n "$left" ]; then
        echo "FAIL: processes of the stopped run ($what) are left behind:"
        ps -o pid,args -p "$(paste -sd, <<<"$left")" || true
        exit 1
    fi
    [ "$status" -eq 143 ] || {
        echo "FAIL: run.sh ($what) ended with $status, not as stopped by SIGTERM"
        tail -n 50 "$log"
        exit 1
    }
}

run_through run
cp "$signin" "$out/run_check-signin.png"
cp "$signedin" "$out/run_check-signedin.png"

# On a busy machine a program started in the background opens the files its output goes to
# late, after the script's first look at them: here each of them (the logs, the bus's address
# and the display's number) is made 1.5 s late.
cc -shared -fPIC -Wall -Werror -o "$work/lateopen.so" "$source/tests/packaging/lateopen.c" -ldl
run_through late-files LD_PRELOAD="$work/lateopen.so" LATE_OPEN_SUFFIXES=.log:/bus:/display \
    LATE_OPEN_MS=1500

signin_saved() { grep -q '^Sign-in window saved to' "$1"; }
stop_run stopped-at-signin signin_saved

# Stopped while it waits out the sign-in window's opening animation (sleep 4): a `sleep` first
# on its PATH makes that wait endless and says when it began, so that the run ends only if the
# signal cuts the wait short, and leaves nothing only if that sleep is stopped with the rest.
mkdir "$work/bin"
cat >"$work/bin/sleep" <<EOF
#!/bin/sh
if [ "\$1" = 4 ]; then : >"$work/animation"; exec $(command -v sleep) infinity; fi
exec $(command -v sleep) "\$@"
EOF
chmod +x "$work/bin/sleep"
animation_waited() { [ -e "$work/animation" ]; }
stop_run stopped-in-animation animation_waited PATH="$work/bin:$PATH"
echo "PASS"
