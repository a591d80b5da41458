#!/bin/bash
# Works the built program as a person would, on a virtual X display with a real window manager:
# the window appears with its caption at its place and size, a click opens a box captioned with
# the application title, Enter dismisses it, and closing the window ends the process with 0.
#   EndToEnd.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail

program=$(realpath "$1")
screenshots=${2:+$(realpath "$2")}
caption="Простое или нет число"
title=$(basename "$program")
title=${title%%.*}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command every tenth of a second until it succeeds, for up to a minute: a busy machine can
# be slow, and every wait ends as soon as it can.
wait_until() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# A display of our own, then the window manager on it.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display <&"$displayfd" || fail "Xvfb did not start"
export DISPLAY=":$display"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until window_manager_runs || fail "the window manager did not start"

shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
not_shown() { ! shown "$1"; }

# Prints the id of the first window named exactly $1, once it shows.
wait_for_window() {
    wait_until shown "$1" || fail "no window named '$1' appeared"
    xdotool search --onlyvisible --name "^$1\$" | head -1
}

wait_until_gone() {
    wait_until not_shown "$1" || fail "window '$1' did not go away"
}

shoot() {
    [ -n "$screenshots" ] || return 0
    sleep 0.5
    import -window root -crop "$2" +repage "$screenshots/$1.png"
}

# Reads "X Y WIDTH HEIGHT" of a window's client area on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}

# Clicks "Считать" in the main window, then expects a box captioned with the title.
click_check() {
    read -r x y _ _ < <(client_geometry "$window")
    xdotool mousemove $((x + 178 + 37)) $((y + 255 + 12)) click 1
    box=$(wait_for_window "$title")
}

cd "$work"
printf '17\n' > in.txt
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

window=$(wait_for_window "$caption")
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
read -r x y width height < <(client_geometry "$window")
read -r left _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
[ "$width x $height" = "449 x 284" ] || fail "client area is $width x $height"
[ "$((x - left)),$((y - top))" = "192,107" ] || fail "window is at $((x - left)),$((y - top))"
xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE && fail "the window can be maximised"
xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q RESIZE && fail "the window can be resized"
shoot window 560x380+150+80

# A prime, dismissed with Enter.
click_check
shoot verdict 560x380+150+80
xdotool windowactivate --sync "$box" key Return
wait_until_gone "$title"

# The button has the focus again: Enter on the main window runs the check once more.
printf '9\n' > in.txt
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key Return
box=$(wait_for_window "$title")
xdotool windowactivate --sync "$box" key Return
wait_until_gone "$title"

# No input file: an error box, and the window can be closed right after it.
rm in.txt
click_check
shoot error 560x380+150+80
xdotool windowactivate --sync "$box" key Return
wait_until_gone "$title"

wmctrl -c "$caption"
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_until ended || fail "the program did not end when its window was closed"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
echo "end-to-end: 1 passed, 0 failed"
