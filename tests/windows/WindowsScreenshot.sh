#!/bin/bash
# Takes the README's picture of the shipped Windows program: its window with the verdict for
# 2147483647, in a fresh Wine prefix on a virtual display, with the frames and caption buttons
# drawn by Wine as Windows draws them rather than by a window manager.
#   WindowsScreenshot.sh WINE PROGRAM PICTURE
#     WINE  runs a Windows program of the build's width under Wine (build-win32/wine)
set -euo pipefail
wine=$(realpath "$1")
program=$(realpath "$2")
picture=$(realpath "$3")
caption="Простое или нет число"

# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
export WINEPREFIX="$work/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# Every process of the prefix ends before the work folder goes.
trap 'wineserver -k 2>/dev/null || true; cleanup' EXIT

start_display 1024x768
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null

cd "$work"
printf '2147483647\r\n' >in.txt
"$wine" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($!)

# Prints the id of the largest visible window named exactly $1, once it shows.
largest_window() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        xwininfo -id "$id" | awk -v id="$id" '/^ *Width/ {w=$NF} /^ *Height/ {h=$NF}
            END {if (w > 1 && h > 1) print w * h, id}'
    done | sort -n | tail -n 1 | cut -d ' ' -f 2
}
shown() { [ -n "$(largest_window "$1")" ]; }
wait_for "$program_pid" "$work/program.log" "the window did not appear" shown "$caption"
window=$(largest_window "$caption")
# Set while Wine is connected: the server forgets the root's colour when its last client goes.
xsetroot -solid '#3a6ea5'

# The button has the focus: Enter runs the check.
xdotool windowfocus --sync "$window" key Return
wait_for "$program_pid" "$work/program.log" "no verdict box appeared" shown primecheck
box=$(largest_window primecheck)
sleep 1  # the box's first paint

# The window and the box, with a margin of the desktop around them.
read -r left top right bottom < <(for id in "$window" "$box"; do xwininfo -id "$id"; done | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /^ *Width/ {w=$NF}
    /^ *Height/ {h=$NF; if (n++ == 0) {l=x; t=y; r=x+w; b=y+h}
        if (x < l) l=x; if (y < t) t=y; if (x+w > r) r=x+w; if (y+h > b) b=y+h}
    END {print l, t, r, b}')
import -window root -crop "$((right - left + 80))x$((bottom - top + 80))+$((left - 40))+$((top - 40))" \
    +repage "$picture"
echo "windows screenshot: $picture"
