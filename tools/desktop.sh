# Sourced by the screenshot scripts: a virtual X server with a window manager (openbox), as
# a Linux desktop has, and helpers to find windows, measure their frames and take pictures.
# Needs Xvfb, openbox, xdotool, x11-utils and ImageMagick (scripts/install-deps.sh
# --with-screen).

desktop_work=$(mktemp -d /tmp/salesman-desktop.XXXXXX)
desktop_pids=""

stop_desktop() {
    for pid in $desktop_pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$desktop_work"
}

# Starts the server on a free display and the window manager on it; exports DISPLAY.
start_desktop() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$desktop_work/display" \
        2>"$desktop_work/xvfb.log" &
    desktop_pids="$!"
    i=0
    while [ ! -s "$desktop_work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    [ -s "$desktop_work/display" ] || { cat "$desktop_work/xvfb.log" >&2; exit 1; }
    DISPLAY=:$(head -n 1 "$desktop_work/display")
    export DISPLAY
    HOME="$desktop_work" openbox --sm-disable >"$desktop_work/openbox.log" 2>&1 &
    desktop_pids="$! $desktop_pids"
    # Up once it has named itself on the root window.
    i=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
        [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
}

# The id of the visible window whose caption matches, waiting up to 15 s for it.
find_window() {
    timeout 15 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# "left,top widthxheight" of a window's outer frame (title bar and borders included).
outer_geometry() {
    info=$(xwininfo -id "$1")
    x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    w=$(echo "$info" | sed -n 's/.*Width: *//p')
    h=$(echo "$info" | sed -n 's/.*Height: *//p')
    # left, right, top, bottom
    set -- $(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',') 0 0 0 0
    echo "$((x - $1)),$((y - $3)) $((w + $1 + $2))x$((h + $3 + $4))"
}

# Notes a window's outer geometry under a label, on screen and in sizes.txt.
note_size() {
    line="$1: $(outer_geometry "$2")"
    echo "$line"
    echo "$line" >>"$out/sizes.txt"
}

shot() {
    import -window root "$out/$1"
}
