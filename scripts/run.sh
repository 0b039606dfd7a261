#!/usr/bin/env bash
# Builds Lumarin and kerlo-local, starts kerlo-local on loopback and runs Lumarin against it.
#
# With a display, Lumarin runs until you quit it (a relaunch after Sign Out is waited for too),
# then kerlo-local stops. With no display (a server), Lumarin runs under Xvfb, in a D-Bus session
# of its own with a throw-away keyring, unlocked: the script saves a screenshot of the sign-in
# window, signs in as the demo account, saves one of the signed-in window into build/ and stops
# everything.
#
# Environment: KERLO_LOCAL_PORT (default 8642; a fixed port keeps a stored session valid across
# runs), KERLO_LOCAL_DATA (default build/kerlo-local-data), LUMARIN_SCREENSHOT (the signed-in
# window's screenshot when headless, default build/lumarin-run.png; the sign-in window's goes
# beside it with "-signin" before ".png").
#
# Whichever way it ends (done, failed, Ctrl-C, SIGTERM, SIGHUP), it stops what it started and
# nothing else: the build, Lumarin (killed when it has not ended 5 s after SIGTERM), kerlo-local
# and, headless, the X server, the keyring and the D-Bus daemon. A signal is handled at once,
# whatever the script waits for, once the step it runs in the foreground ends: a call of xdotool
# or import (moments), or scripts/deps.sh (packages it installs, cut short, would leave dpkg
# half done).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
headless=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then headless=1; fi
work=$(mktemp -d)

build_pid=
lumarin_pid=
service_pid=
keyring_pid=
xvfb_pid=
bus_pid=
sleeper=
# pause <seconds>: a sleep waited for in the background, so that a signal is handled at once
# rather than once the sleep is over; cleanup stops the sleeper.
pause() {
    sleep "$1" &
    sleeper=$!
    wait "$sleeper"
    sleeper=
}
# stop <pid or -process group>...: SIGTERM, then SIGKILL to what is still there after 5 s.
stop() {
    local target left
    kill -TERM -- "$@" 2>/dev/null || true
    for _ in $(seq 50); do
        left=()
        for target; do
            if kill -0 -- "$target" 2>/dev/null; then left+=("$target"); fi
        done
        ((${#left[@]})) || return 0
        sleep 0.1
    done
    kill -KILL -- "${left[@]}" 2>/dev/null || true
}
cleanup() {
    trap '' INT TERM HUP
    # The build runs in a session of its own: its compilers are stopped with it.
    if [ -n "$build_pid" ]; then stop "-$build_pid"; fi
    # Lumarin first, while the service, the keyring and the display it talks to are there.
    if [ -n "$lumarin_pid" ]; then stop "$lumarin_pid"; fi
    local others=()
    for pid in "$sleeper" "$service_pid" "$keyring_pid" "$xvfb_pid" "$bus_pid"; do
        if [ -n "$pid" ]; then others+=("$pid"); fi
    done
    if ((${#others[@]})); then stop "${others[@]}"; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$root/scripts/deps.sh"
# In the background, so that a signal is handled at once rather than after the build.
setsid --wait bash -c 'source "$1/scripts/trees.sh" && build_program' build "$root" &
build_pid=$!
wait "$build_pid"
build_pid=

data="${KERLO_LOCAL_DATA:-$root/build/kerlo-local-data}"
port="${KERLO_LOCAL_PORT:-8642}"
screenshot="${LUMARIN_SCREENSHOT:-$root/build/lumarin-run.png}"
service="$root/build/service/kerlo-local"
lumarin="$root/build/src/ui/lumarin"
mkdir -p "$data"

# The service prints "kerlo-local listening on <url>" once it accepts connections; a busy machine
# may take a while, so each daemon is given a minute. The demo account gets the demo tree while
# its store is empty, so on the first start only. Each file a daemon writes is made here first:
# on a busy machine its own redirect may come after the reads.
: >"$work/service.log"
"$service" --port "$port" --data "$data" --demo-tree demo@kerlo.local >"$work/service.log" 2>&1 &
service_pid=$!
url=
for _ in $(seq 600); do
    url=$(sed -n 's/^kerlo-local listening on //p' "$work/service.log")
    if [ -n "$url" ] || ! kill -0 "$service_pid" 2>/dev/null; then break; fi
    pause 0.1
done
if [ -z "$url" ]; then
    echo "kerlo-local did not start (is port $port taken? set KERLO_LOCAL_PORT):" >&2
    cat "$work/service.log" >&2
    exit 1
fi
echo "kerlo-local runs on $url (data in $data)."
echo "Sign in with the demo account: e-mail demo@kerlo.local, password lumarin-demo."

if [ ! -x "$lumarin" ]; then
    echo "The Lumarin window is not built yet: only the service runs. Press Ctrl-C to stop it."
    wait "$service_pid"
    exit
fi
export MCKerloAPIURL="$url"

if [ -n "$headless" ]; then
    # written <file> <pid>: whether the process wrote to the file within 60 s (a daemon names
    # there what it took once it accepts clients).
    written() {
        for _ in $(seq 600); do
            if [ -s "$1" ] || ! kill -0 "$2" 2>/dev/null; then break; fi
            pause 0.1
        done
        [ -s "$1" ]
    }
    # Headless, the user's session bus is either missing (D-Bus would then start one on the
    # private display, where the keyring asks for a password no one sees) or tied to a keyring
    # that may ask just as well: Lumarin gets a bus of its own. The daemon prints its address
    # once it accepts connections.
    : >"$work/bus"
    : >"$work/bus.log"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
    bus_pid=$!
    if ! written "$work/bus" "$bus_pid"; then
        echo "The D-Bus daemon did not start:" >&2
        cat "$work/bus.log" >&2
        exit 1
    fi
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    unset DBUS_SESSION_BUS_PID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
    # A keyring of this run alone, in folders of its own so that the user's keyring files and
    # daemon stay untouched; unlocked, so that the sign-in is kept without a question. In the
    # foreground, so that its process is the script's to stop; it is ready once it owns the
    # Secret Service's name (asked before, the bus would start another keyring).
    mkdir -m 700 "$work/keyring"
    : >"$work/keyring.log"
    echo -n lumarin | XDG_DATA_HOME="$work/keyring" XDG_RUNTIME_DIR="$work/keyring" \
        gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>"$work/keyring.log" &
    keyring_pid=$!
    keyring=
    for _ in $(seq 600); do
        if dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
            keyring=1
            break
        fi
        kill -0 "$keyring_pid" 2>/dev/null || break
        pause 0.1
    done
    if [ -z "$keyring" ]; then
        echo "The keyring did not start:" >&2
        cat "$work/keyring.log" >&2
        exit 1
    fi
    # Xvfb names the display it took on the descriptor once it accepts clients; -noreset: a
    # server that resets when its last client leaves refuses whoever connects meanwhile.
    : >"$work/display"
    : >"$work/xvfb.log"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if ! written "$work/display" "$xvfb_pid"; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
    export QT_QPA_PLATFORM=xcb
    echo "No display: Lumarin runs under Xvfb on $DISPLAY."
fi

"$lumarin" "$@" &
lumarin_pid=$!

if [ -n "$headless" ]; then
    # The sign-in window (titled "Kerlo") once its opening animation is over, then the browser
    # ("Kerlo Home") after signing in as the demo account, showing the demo tree. Nothing else
    # runs on this private display, and the keyring is new: no stored session skips the sign-in.
    # find_window <title pattern> <tenths of a second>: the window's id in $window. In this
    # shell, not a command substitution: a signal is handled only once that has ended.
    window=
    find_window() {
        for _ in $(seq "$2"); do
            window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
            [ -z "$window" ] || return 0
            kill -0 "$lumarin_pid" 2>/dev/null || return 1
            pause 0.1
        done
        return 1
    }
    find_window '^Kerlo$' 600 || {
        echo "Lumarin showed no sign-in window." >&2
        exit 1
    }
    login=$window
    pause 4 # the opening animation: the fields appear once it is over
    login_shot="${screenshot%.png}-signin.png"
    import -window root "$login_shot"
    echo "Sign-in window saved to $login_shot."
    xdotool windowfocus --sync "$login" 2>/dev/null || true
    xdotool key ctrl+a
    xdotool type --delay 20 demo@kerlo.local
    xdotool key Tab ctrl+a
    xdotool type --delay 20 lumarin-demo
    xdotool key Return
    find_window '^Kerlo Home$' 600 || {
        echo "Lumarin did not show the signed-in window." >&2
        exit 1
    }
    signed_in=$window
    # A first sign-in opens the guided tour over the browser: Escape leaves it.
    if find_window '^Welcome to Kerlo$' 50; then
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool key Escape
        for _ in $(seq 50); do
            xdotool search --onlyvisible --name '^Welcome to Kerlo$' >/dev/null 2>&1 || break
            pause 0.1
        done
        xdotool windowfocus --sync "$signed_in" 2>/dev/null || true
    fi
    pause 3 # the listing of "/" and its icons
    import -window root "$screenshot"
    echo "Signed-in window saved to $screenshot."
    exit 0
fi

status=0
wait "$lumarin_pid" || status=$?
previous=$lumarin_pid
lumarin_pid=
# Sign Out relaunches Lumarin: follow the instance that now holds the support folder's lock
# (QLockFile writes the holder's pid on the first line); a signal stops it as it would the first.
name=$(sed -n 's/^#define LUMARIN_BUNDLE_NAME "\(.*\)"$/\1/p' \
    "$root/build/src/platform/bundlevaluesbuild.h" 2>/dev/null || true)
lock="${XDG_DATA_HOME:-$HOME/.local/share}/${name:-Lumarin}/lumarin.lock"
waited=0
while [ "$waited" -lt 50 ]; do
    holder=$(head -n1 "$lock" 2>/dev/null || true)
    if [ -n "$holder" ] && [ "$holder" != "$previous" ] && kill -0 "$holder" 2>/dev/null; then
        echo "Lumarin relaunched (process $holder); waiting for it to quit."
        lumarin_pid=$holder
        while kill -0 "$holder" 2>/dev/null; do pause 0.5; done
        lumarin_pid=
        previous=$holder
        waited=0
        status=0
        continue
    fi
    # A relaunched instance takes the lock within moments of the old one letting go.
    pause 0.1
    waited=$((waited + 1))
done
exit "$status"
