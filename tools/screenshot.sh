#!/bin/sh
# Screenshots of the start-up under a virtual X server with a window manager (openbox): the
# town count dialog, the main window with a 1000-town table, and that table scrolled to its
# last towns with the tooltip of a name. Writes count-dialog.png, main-window.png and
# table-tooltip.png (whole-screen shots) and the windows' outer sizes to sizes.txt.
# Usage: tools/screenshot.sh [program] [output folder]
# Needs what tools/desktop.sh names (scripts/install-deps.sh --with-screen).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-build/bin/salesman}")
out=${2:-screenshots}
mkdir -p "$out"
out=$(realpath "$out")
: >"$out/sizes.txt"

. "$root/tools/desktop.sh"
trap stop_desktop EXIT
start_desktop

"$program" &
desktop_pids="$! $desktop_pids"

dialog=$(find_window "Новый расчет")
sleep 0.5
# The count field has the focus: 1000 in place of the 3.
xdotool key End BackSpace
xdotool type --delay 40 "1000"
sleep 0.3
note_size "count dialog" "$dialog"
shot count-dialog.png
# Tab to Ok and press it (Enter presses no button in this dialog).
xdotool key Tab space

main=$(find_window "Задача коммивояжора")
sleep 1
note_size "main window" "$main"
shot main-window.png

# To the last row, first column: the names of the last towns; then rest the pointer on the
# name five rows up from the bottom until its tooltip shows.
xdotool key ctrl+End Home
sleep 0.5
set -- $(outer_geometry "$main" | tr ',x' '  ')
xdotool mousemove $(($1 + 30)) $(($2 + $4 - 120))
sleep 0.2
xdotool mousemove $(($1 + 32)) $(($2 + $4 - 118))
sleep 1.5
shot table-tooltip.png

echo "written: $out/count-dialog.png $out/main-window.png $out/table-tooltip.png $out/sizes.txt"
