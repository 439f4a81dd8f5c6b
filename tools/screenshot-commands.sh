#!/bin/sh
# Screenshots of the commands at work under a virtual X server with a window manager
# (openbox): the program starts in a fresh working directory holding "help" and "About",
# takes the count dialog's 3, tries to open a file that is not there (the error box), opens
# the worked example through the real Open dialog, calculates (F5: the small result box) and
# shows the help (F1). Then it opens a 400-town table that takes long to solve, shows the
# progress window and stops the search with Esc. Writes error-box.png, result-box.png,
# help-viewer.png, search-progress.png and search-stopped.png (whole-screen shots) and the
# boxes' outer sizes to sizes.txt.
# Usage: tools/screenshot-commands.sh [program] [output folder]
# Needs python3 and what tools/desktop.sh names (scripts/install-deps.sh --with-screen).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-build/bin/salesman}")
out=${2:-screenshots}
mkdir -p "$out"
out=$(realpath "$out")
: >"$out/sizes.txt"

. "$root/tools/desktop.sh"
trap stop_desktop EXIT
work="$desktop_work/files"
mkdir -p "$work"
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

start_desktop
cd "$work"
"$program" &
desktop_pids="$! $desktop_pids"

# Ok of the count dialog takes the "3" (Tab from the field to Ok, then Space).
find_window "Новый расчет" >/dev/null
sleep 0.5
xdotool key Tab space
main=$(find_window "Задача коммивояжора")
sleep 1

# Opens a file by the Open dialog: Ctrl+O, the name typed into its name field, Return.
open_file() {
    xdotool windowactivate --sync "$main" key ctrl+o
    sleep 1.5
    xdotool type --delay 20 "$1"
    xdotool key Return
}

open_file "$work/missing.dzk"
sleep 1.5
box=$(xdotool getactivewindow)
note_size "error box" "$box"
shot error-box.png
xdotool key Return
sleep 0.5

open_file "$work/worked-example.dzk"
sleep 1.5
xdotool windowactivate --sync "$main" key F5
sleep 1.5
box=$(xdotool getactivewindow)
note_size "result box" "$box"
shot result-box.png
xdotool key Return
sleep 0.5

xdotool windowactivate --sync "$main" key F1
sleep 1.5
viewer=$(xdotool getactivewindow)
shot help-viewer.png
# Closed by its frame: the window manager's Alt+F4.
xdotool windowactivate --sync "$viewer" key alt+F4
sleep 0.5

# The long search: the window fills the screen once the table is opened.
open_file "$work/long-search.dzk"
sleep 4
xdotool windowactivate --sync "$main" key F5
sleep 4
progress=$(xdotool getactivewindow)
note_size "progress window" "$progress"
shot search-progress.png
xdotool key Escape
sleep 3
shot search-stopped.png

echo "written: error-box.png result-box.png help-viewer.png search-progress.png" \
    "search-stopped.png sizes.txt in $out"
