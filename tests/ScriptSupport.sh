# What the test scripts share; sourced by them, not run.

# A work folder, and the processes the script starts (it adds them to pids): on exit the processes
# are ended and the folder removed.
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The desktop that start_display and start_window_manager make, by PRIMECHECK_DESKTOP: openbox on a
# virtual X display (the default); GNOME's mutter as the window manager there (mutter-x11); or
# mutter's own headless Wayland session, whose Xwayland becomes the display (mutter-wayland), as on
# a GNOME desktop.
desktop=${PRIMECHECK_DESKTOP:-openbox}

# Ends the script with a failure, naming fail_context where the script sets one, and the desktop.
fail() {
    echo "FAIL${fail_context:+ ($fail_context)}${desktop#openbox}: $*" >&2
    exit 1
}

# Runs a command every poll_interval seconds (0.1 unless set) until it succeeds, for up to a
# minute: a busy machine can be slow, and every wait ends as soon as it can.
wait_until() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep "${poll_interval:-0.1}"
    done
}

# Starts a virtual X display of its own, WIDTHxHEIGHT, for what the script runs after.
start_display() {
    if [ "$desktop" = mutter-wayland ]; then
        start_mutter_session "$1"
        return
    fi
    local displayfd display
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 10 display <&"$displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$display"
}

# What starting mutter's session waits for: its bus, the name of its X display in its log with
# the file that authorises its clients, and that display answering.
bus_listens() { [ -S "$XDG_RUNTIME_DIR/bus" ]; }
x_named() {
    grep -q 'Using public X11 display' "$work/mutter.log" &&
        compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null
}
x_answers() { xdpyinfo >/dev/null 2>&1; }

# mutter's Wayland session on a virtual monitor of WIDTHxHEIGHT, with a session bus of its own,
# which it needs; its Xwayland becomes the X display.
start_mutter_session() {
    export XDG_RUNTIME_DIR="$work/runtime" XDG_SESSION_TYPE=wayland
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
    dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$work/dbus.log" 2>&1 &
    pids+=($!)
    wait_until bus_listens || fail "the session bus did not start"
    export WAYLAND_DISPLAY=primecheck-mutter
    mutter --wayland --headless --virtual-monitor "$1" --wayland-display="$WAYLAND_DISPLAY" \
        --sm-disable >"$work/mutter.log" 2>&1 &
    pids+=($!)
    wait_until x_named || fail "mutter did not start Xwayland"
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/mutter.log")
    XAUTHORITY=$(echo "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*)
    export DISPLAY XAUTHORITY
    wait_until x_answers || fail "mutter's Xwayland does not answer on $DISPLAY"
}

# Starts a D-Bus session bus of its own, as a desktop has, on which the accessibility bus (AT-SPI)
# starts when a program or a screen reader first asks for it; and has Qt programs speak to that bus
# as they do for a screen reader. The buses and the accessibility registry end with the session
# bus, which ends with the script.
start_accessibility_bus() {
    local address pid
    {
        read -r address
        read -r pid
    } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$work/dbus.log")
    [ -n "$pid" ] || fail "the session bus did not start"
    pids+=("$pid")
    export DBUS_SESSION_BUS_ADDRESS=$address QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Whether a window manager runs on the X display.
window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts the desktop's window manager on the X display and waits until it manages windows; its
# log goes to the work folder. In mutter's Wayland session, mutter itself manages them.
start_window_manager() {
    case "$desktop" in
        openbox) openbox >"$work/openbox.log" 2>&1 & ;;
        mutter-x11) mutter --x11 --replace --sm-disable >"$work/mutter.log" 2>&1 & ;;
        mutter-wayland) ;;
        *) fail "no desktop '$desktop'" ;;
    esac
    [ "$desktop" = mutter-wayland ] || pids+=($!)
    wait_until window_manager_runs || fail "the window manager did not start"
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed 's/.*# //')
    echo "window manager: $(xprop -id "$check" _NET_WM_NAME | sed 's/.* = //')"
}

# Prints the ids of the windows named exactly $1 that show on the X display, but for the frames
# that mutter 44 and later draws in a client of its own, which takes the name of the window framed.
windows_named() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        xprop -id "$id" _MUTTER_FRAME_FOR 2>/dev/null | grep -q 'window id' || echo "$id"
    done
}

# Whether a window named exactly $1 shows on the X display.
shown() { [ -n "$(windows_named "$1")" ]; }
not_shown() { ! shown "$1"; }

# Prints the id of the first window named exactly $1, once it shows.
wait_for_window() {
    wait_until shown "$1" || fail "no window named '$1' appeared"
    windows_named "$1" | head -1
}

wait_until_gone() {
    wait_until not_shown "$1" || fail "window '$1' did not go away"
}
