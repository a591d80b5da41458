#!/bin/bash
# The program in a Wayland session, under weston's headless back end with Xwayland:
#  - with X reachable (DISPLAY set, as on GNOME and KDE), it is an X client, and its window shows on
#    the X display where the form puts it;
#  - a platform chosen with QT_QPA_PLATFORM is respected, even with X reachable;
#  - with no X at all, or with a DISPLAY that names no X server, it runs as a Wayland client with
#    its fixed size.
#   WaylandSession.sh PROGRAM
set -euo pipefail

program=$(realpath "$1")
caption="Простое или нет число"
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"

# A compositor of our own, with its X server for X clients.
make_runtime_folder
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_SESSION_TYPE=wayland
weston --backend=headless-backend.so --xwayland --socket=primecheck-test --width=1024 \
    --height=768 >"$work/weston.log" 2>&1 &
weston_pid=$!
pids+=($!)
x_listens() { grep -q 'xserver listening on display' "$work/weston.log"; }
wait_for "$weston_pid" "$work/weston.log" "weston did not start Xwayland" x_listens
x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
wayland=primecheck-test
DISPLAY=$x_display wait_for "$weston_pid" "$work/weston.log" \
    "Xwayland's window manager did not start" window_manager_runs

on_x() { DISPLAY=$x_display xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -1; }
shown_on_x() { [ -n "$(on_x)" ]; }
not_shown_on_x() { ! shown_on_x; }

# Starts the program with the environment given; its Wayland requests, and whatever else it says
# on its error output, go to $work/wayland.log. A wait for what it shows fails as soon as it ends.
start() {
    env "$@" WAYLAND_DEBUG=client "$program" >"$work/program.log" 2>"$work/wayland.log" &
    program_pid=$!
    pids+=("$program_pid")
}

stop() {
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
}

# A Wayland window of the form's caption and fixed size, with its first picture on the surface.
# libwayland 1.21 names an object interface@id in its debug output, 1.23 interface#id.
wayland_window_shown() {
    local id='[@#][0-9]*'
    grep -q "xdg_toplevel$id\.set_title(\"$caption\")" "$work/wayland.log" &&
        grep -q "xdg_toplevel$id\.set_min_size(449, 284)" "$work/wayland.log" &&
        grep -q "xdg_toplevel$id\.set_max_size(449, 284)" "$work/wayland.log" &&
        grep -q "wl_surface$id\.attach(wl_buffer" "$work/wayland.log"
}

expect_wayland_client() {
    wait_for "$program_pid" "$work/wayland.log" "$1: no Wayland window" wayland_window_shown
    shown_on_x && fail "$1: the window is on the X display"
    kill -0 "$program_pid" 2>/dev/null || fail "$1: the program ended"
    stop
    echo "$1: a Wayland client"
}

# X reachable: on the X display, asking the window manager for the form's position. (Weston's own
# placement of X windows is not to be relied on: now and then it puts a frame at 0,0 whatever the
# window asks for, so the request is checked, not the result.)
for scale in 1 2; do
    start DISPLAY="$x_display" WAYLAND_DISPLAY=$wayland QT_SCALE_FACTOR=$scale
    wait_for "$program_pid" "$work/wayland.log" "X reachable: the window is not on the X display" \
        shown_on_x
    DISPLAY=$x_display xprop -id "$(on_x)" WM_NORMAL_HINTS |
        grep -q 'user specified location: 192, 107' ||
        fail "X reachable, scale $scale: the window does not ask for the position 192,107"
    grep -q 'xdg_toplevel' "$work/wayland.log" && fail "X reachable: the program is a Wayland client"
    stop
    wait_until not_shown_on_x || fail "X reachable: the window stayed"
    echo "X reachable, scale $scale: on the X display, asking for 192,107"
done

start DISPLAY="$x_display" WAYLAND_DISPLAY=$wayland QT_QPA_PLATFORM=wayland
expect_wayland_client "QT_QPA_PLATFORM=wayland with X reachable"

start WAYLAND_DISPLAY=$wayland
expect_wayland_client "no X"

# A display that no server answers: one far above those in use, where Xvfb and Xwayland start.
unanswered=:$((4000 + RANDOM % 1000))
xdpyinfo -display "$unanswered" >/dev/null 2>&1 && fail "an X server answers on $unanswered"
start DISPLAY="$unanswered" WAYLAND_DISPLAY=$wayland
expect_wayland_client "DISPLAY=$unanswered, no X server there"

echo "wayland session: 5 passed, 0 failed"
