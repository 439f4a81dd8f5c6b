#!/bin/sh
# Screenshots of the town count dialog and the main window under a virtual X server.
# Usage: tools/screenshot.sh [program] [output folder]
# Needs xvfb-run, ImageMagick's import and python3; the pictures are whole-screen shots.
set -eu
program=${1:-build/bin/salesman}
out=${2:-screenshots}
mkdir -p "$out"
program=$(realpath "$program")
out=$(realpath "$out")

xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  set -eu
  "$1" & pid=$!
  sleep 3
  import -window root "$2/count-dialog.png"
  # Type 5 over the "3" and press Ok: the dialog stands at 445,193 with no frame around it.
  python3 - <<PY
import ctypes, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
t = ctypes.cdll.LoadLibrary("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
def click(px, py):
    t.XTestFakeMotionEvent(d, -1, px, py, 0)
    t.XTestFakeButtonEvent(d, 1, 1, 0)
    t.XTestFakeButtonEvent(d, 1, 0, 0)
    x.XFlush(d); time.sleep(0.3)
def key(name):
    code = x.XKeysymToKeycode(d, x.XStringToKeysym(name.encode()))
    t.XTestFakeKeyEvent(d, code, 1, 0)
    t.XTestFakeKeyEvent(d, code, 0, 0)
    x.XFlush(d); time.sleep(0.2)
click(445 + 192 + 90, 193 + 44 + 10)
key("End"); key("BackSpace"); key("5")
click(445 + 192 + 50, 193 + 77 + 12)
time.sleep(1)
# Select a cell and type a length, to show an edited table with its mirror cell.
click(296 + 2 * 66 + 33, 176 + 52 + 3 * 26 + 12)
key("1"); key("2")
PY
  sleep 1
  import -window root "$2/main-window.png"
  kill "$pid"
' sh "$program" "$out"
echo "written: $out/count-dialog.png $out/main-window.png"
