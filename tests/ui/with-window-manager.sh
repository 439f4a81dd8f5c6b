#!/bin/sh
# Runs one window test program under a virtual X server with a window manager, as on a
# desktop: frames, their sizes and the title bars are the window manager's. Exits 77 (the
# test counts as skipped) when the X server or the window manager cannot be started; in CI
# (CI=true) that fails the test instead, so that these checks cannot quietly stop running.
# Usage: with-window-manager.sh program [test arguments]
set -u

skip() {
    [ "${CI:-}" = true ] && { echo "FAIL: $1"; exit 1; }
    echo "SKIP: $1; the test needs Xvfb and openbox (scripts/install-deps.sh installs them)"
    exit 77
}

command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v openbox >/dev/null 2>&1 || skip "openbox is not installed"

work=$(mktemp -d) || skip "no temporary folder"
xpid=""
wpid=""
cleanup() {
    [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The server picks a free display itself, so that tests running side by side never meet.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
    i=$((i + 1))
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; skip "Xvfb did not start"; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wpid=$!
# The test program waits for its first frame (WindowManager.h), longer in CI; this only
# catches a window manager that fails at once.
sleep 0.5
kill -0 "$wpid" 2>/dev/null || { cat "$work/openbox.log"; skip "openbox did not start"; }

# Under the sanitizers: what the X platform's libraries keep for the process is not a leak.
here=$(cd "$(dirname "$0")" && pwd)
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan-desktop.supp"
export LSAN_OPTIONS

SALESMAN_WINDOW_MANAGER=openbox QT_QPA_PLATFORM=xcb "$@"
rc=$?
exit $rc
