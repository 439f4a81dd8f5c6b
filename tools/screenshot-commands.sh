#!/bin/sh
# Screenshots of the commands at work under a virtual X server: the program starts in a fresh
# working directory holding "help" and "About", takes the count dialog's 3, opens the worked
# example through the real Open dialog (the path typed into its name field), calculates (F5)
# and shows the help (F1). Then it opens a 400-town table that takes long to solve, shows the
# progress window and stops the search with Esc. Writes result-box.png, help-viewer.png,
# search-progress.png and search-stopped.png (whole-screen shots).
# Usage: tools/screenshot-commands.sh [program] [output folder]
# Needs xvfb-run, ImageMagick's import, python3 and libXtst (scripts/install-deps.sh --with-screen).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-build/bin/salesman}
out=${2:-screenshots}
mkdir -p "$out"
program=$(realpath "$program")
out=$(realpath "$out")

work=$(mktemp -d /tmp/salesman-shots.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$root/resources/help" "$root/resources/About" "$work/"
cp "$root/examples/worked-example.dzk" "$work/"
# 400 towns, random symmetric lengths: far too many for the search to prove in seconds.
python3 - "$work/long-search.dzk" <<"PY"
import random, sys
random.seed(7)
n = 400
cells = [[""] * (n + 1) for _ in range(n + 1)]
cells[0][0] = "Города"
for k in range(1, n + 1):
    cells[0][k] = cells[k][0] = "Город №%d" % k
    cells[k][k] = "0"
for a in range(1, n + 1):
    for b in range(a + 1, n + 1):
        cells[a][b] = cells[b][a] = str(random.randint(10, 999))
lines = [str(n)] + [cells[c][r] for c in range(n + 1) for r in range(n + 1)]
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
PY

xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  set -eu
  cd "$3"
  "$1" & pid=$!
  sleep 3
  python3 - "$3/worked-example.dzk" "$2" "$3/long-search.dzk" <<"PY"
import ctypes, subprocess, sys, time
task, out, long_task = sys.argv[1], sys.argv[2], sys.argv[3]
x = ctypes.cdll.LoadLibrary("libX11.so.6")
t = ctypes.cdll.LoadLibrary("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = ctypes.c_void_p(x.XOpenDisplay(None))

def flush(pause):
    x.XFlush(d)
    time.sleep(pause)

def click(px, py):
    t.XTestFakeMotionEvent(d, -1, px, py, 0)
    t.XTestFakeButtonEvent(d, 1, 1, 0)
    t.XTestFakeButtonEvent(d, 1, 0, 0)
    flush(0.3)

def code(name):
    return x.XKeysymToKeycode(d, x.XStringToKeysym(name.encode()))

def key(name, *modifiers, pause=0.2):
    for m in modifiers:
        t.XTestFakeKeyEvent(d, code(m), 1, 0)
    t.XTestFakeKeyEvent(d, code(name), 1, 0)
    t.XTestFakeKeyEvent(d, code(name), 0, 0)
    for m in reversed(modifiers):
        t.XTestFakeKeyEvent(d, code(m), 0, 0)
    flush(pause)

SYMBOLS = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}
SHIFTED = set("_~!@#$%^&*()+{}|:<>?\"")

def type_text(text):
    for ch in text:
        shift = ch.isupper() or ch in SHIFTED
        key(SYMBOLS.get(ch, ch), *(["Shift_L"] if shift else []), pause=0.03)

def shot(name):
    subprocess.run(["import", "-window", "root", out + "/" + name], check=True)

# The count dialog (at 445,193, no frame): its Ok takes the "3".
click(445 + 192 + 50, 193 + 77 + 12)
time.sleep(1)
# Into the main window, then Ctrl+O: the name field of the Open dialog has the focus.
click(296 + 300, 176 + 250)
key("o", "Control_L", pause=2)
type_text(task)
key("Return", pause=2)
# Without a window manager the focus left with the dialog: give it back to the main window,
# now fitted to 3 towns (300 x 250) and centred on the 1280 x 1024 screen at 490,367.
main_x, main_y = 490 + 250, 367 + 200
click(main_x, main_y)
key("F5", pause=2)
shot("result-box.png")
key("Return", pause=1)
click(main_x, main_y)
key("F1", pause=2)
shot("help-viewer.png")
# Ok of the viewer (which stands at 465,248; the button 272,5 into the strip at 323).
click(465 + 272 + 37, 248 + 323 + 5 + 12)

# The long search: the window fills the screen once the table is opened.
click(main_x, main_y)
key("o", "Control_L", pause=2)
type_text(long_task)
key("Return", pause=5)
click(640, 600)
key("F5", pause=1.5)
shot("search-progress.png")
key("Escape", pause=3)
shot("search-stopped.png")
PY
  kill "$pid" 2>/dev/null || true
' sh "$program" "$out" "$work"
echo "written: $out/result-box.png $out/help-viewer.png"
