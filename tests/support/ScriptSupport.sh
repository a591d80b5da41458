# What the test scripts share; sourced by them, not run.

# The tests read and write Russian, in window titles, file names and boxes: in a UTF-8 locale, as
# every desktop session has, whatever the caller's (a minimal Debian sets none, and in the C locale
# xdotool matches no Cyrillic name).
export LC_ALL=C.UTF-8

# A work folder, and the processes the script starts (it adds them to pids): on exit the processes
# are ended with those they started (the services that a session bus started, which may write
# into the folder as they end, as xfwm4's settings service does), and once all have ended, the
# folder is removed with the files that the script names in leftovers.
work=$(mktemp -d)
pids=()
leftovers=()
cleanup() {
    local pid listed children ending=("${pids[@]}")
    for pid in "${pids[@]}"; do
        listed=$(cat /proc/"$pid"/task/*/children 2>/dev/null) || true
        read -r -a children <<<"$listed"
        ending+=("${children[@]}")
    done
    for pid in "${ending[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait_until all_ended "${ending[@]}" || true
    rm -rf "$work" "${leftovers[@]}"
}
trap cleanup EXIT

# Whether none of the processes given runs: each is gone, or has ended and waits to be reaped.
all_ended() {
    local pid stat state
    for pid; do
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        state=${stat##*) }
        [ "${state%% *}" = Z ] || return 1
    done
}

# The desktop that start_display and start_window_manager make, by PRIMECHECK_DESKTOP (the tests'
# CMakeLists.txt lists those tested): openbox on a virtual X display (the default); the window
# manager of another desktop there, by the name of its command (mutter-x11 and kwin-x11 for mutter
# and kwin_x11); icewm there, which reads the window's Motif hints; or a Wayland session whose
# Xwayland becomes the display, as on GNOME or KDE Plasma (mutter-wayland, kwin-wayland).
desktop=${PRIMECHECK_DESKTOP:-openbox}

# Ends the script with a failure, naming fail_context where the script sets one, and the desktop.
fail() {
    echo "FAIL${fail_context:+ ($fail_context)}${desktop#openbox}: $*" >&2
    exit 1
}

# Shows the last lines of each log named after the message, of what the script waited for, then
# fails as fail does with the message, $1.
show_logs() {
    local log
    for log; do
        echo "--- the last lines of $log:" >&2
        tail -n 20 "$log" >&2 2>/dev/null || echo "(none)" >&2
    done
    echo "---" >&2
}
fail_showing() {
    show_logs "${@:2}"
    fail "$1"
}

# Ends the script as a test skipped (ctest's SKIP_RETURN_CODE), saying why, which make test's
# summary shows, after the logs named after the message.
skip_showing() {
    show_logs "${@:2}"
    echo "SKIPPED: $desktop: $1"
    exit 77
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

# Waits as wait_until does until the command after $3 succeeds, for what a process the script
# started, $1, does first: a server, or the program. As soon as that process has ended, and when
# the wait gives up, the script fails saying $3, with the last lines of the process's log, $2, and
# of the logs that the array show_also names, if the caller sets it (what the command said). A
# caller that sets when_ended to skip_showing has the script skipped instead when the process ends.
show_also=()
wait_for() {
    local pid=$1 log=$2 failure=$3 status
    shift 3
    local deadline=$((SECONDS + 60))
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" 2>/dev/null || status=$?
            # Of a process that is not the script's child (a daemon that forked, or in a subshell)
            # wait knows nothing: 127, or in a subshell even -1.
            if [[ $status =~ ^[0-9]+$ && $status -ne 127 ]]; then
                failure="$failure: it ended with exit code $status"
            else
                failure="$failure: it ended"
            fi
            "${when_ended:-fail_showing}" "$failure" "$log" "${show_also[@]}"
        fi
        [ "$SECONDS" -lt "$deadline" ] || {
            describe_process "$pid" >&2
            fail_showing "$failure in 60 s; it runs" "$log" "${show_also[@]}"
        }
        sleep "${poll_interval:-0.1}"
    done
}

# Prints, for a failure, what the process $1 is doing: the processor time it has had, and each of
# its threads' state, the kernel function it sleeps in (its wait channel), its system call with
# the arguments, and its kernel stack where this user may read it; with gdb, the threads' stacks.
describe_process() {
    local pid=$1 task hz stat cpu age
    [ -d "/proc/$pid" ] || return 0
    hz=$(getconf CLK_TCK)
    read -r -a stat <"/proc/$pid/stat"
    cpu=$(((stat[13] + stat[14]) / hz))
    age=$(($(cut -d . -f 1 /proc/uptime) - stat[21] / hz))
    echo "--- process $pid, $(tr '\0' ' ' <"/proc/$pid/cmdline"): ${cpu} s of processor time" \
        "in its ${age} s"
    for task in "/proc/$pid"/task/*; do
        echo "thread ${task##*/} $(cat "$task/comm"): $(sed -n 's/^State:\t//p' "$task/status")," \
            "waits in $(cat "$task/wchan" 2>/dev/null), system call $(cat "$task/syscall" 2>/dev/null)"
        sed 's/^/    /' "$task/stack" 2>/dev/null || true
    done
    echo "its open files: $(find "/proc/$pid/fd" -mindepth 1 -printf '%l ' 2>/dev/null)"
    if command -v gdb >/dev/null; then
        timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt' 2>&1 | grep '^\(Thread\|#\)'
    fi
}

# Starts a virtual X display of its own, WIDTHxHEIGHT, for what the script runs after: with a
# desktop session for any desktop but openbox's, and in a Wayland session's Xwayland for those.
start_display() {
    [ "$desktop" = openbox ] || start_desktop_session
    case "$desktop" in
        mutter-wayland) start_mutter_session "$1"; return ;;
        kwin-wayland) start_kwin_session "$1"; return ;;
    esac
    # Without -noreset the server resets whenever its last client goes, and drops a client that
    # connects meanwhile: a window manager that started while a wait's xprop left could not open
    # the display, and ended.
    : >"$work/xvfb.display"
    Xvfb -displayfd 3 -noreset -screen 0 "${1}x24" -nolisten tcp 3>"$work/xvfb.display" \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for $! "$work/xvfb.log" "Xvfb did not start" display_numbered
    export DISPLAY=":$display_number"
}

# Xvfb writes the number of its display, and an end of line, once it takes clients.
display_numbered() { read -r display_number <"$work/xvfb.display"; }

# A runtime folder of the script's own, as a desktop session has, for what it starts after.
make_runtime_folder() {
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Starts a D-Bus session bus of its own, as a desktop has, for what the script starts after; it
# listens at $1, and its log, with that of the services it starts, goes to $work/$2.log
# (session_bus_log).
start_session_bus() {
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$1"
    session_bus_log=$work/$2.log
    # dbus-daemon writes its address once it takes clients.
    dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" --print-address=3 \
        3>"$work/$2.address" >"$work/$2.log" 2>&1 &
    pids+=($!)
    wait_for $! "$work/$2.log" "the session bus did not start" test -s "$work/$2.address"
}

# A session as a desktop has: a runtime folder, a session bus, on which xfwm4 finds its settings'
# service, and the user's settings and caches in the work folder, which the window managers write.
start_desktop_session() {
    make_runtime_folder
    # muffin 6 starts in no session of another type; a Wayland session sets its own.
    export XDG_SESSION_TYPE=x11
    export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
    start_session_bus "$XDG_RUNTIME_DIR/bus" session-bus
}

# What starting mutter's session waits for: the name of its X display in its log with the file
# that authorises its clients, and that display answering.
x_named() {
    grep -q 'Using public X11 display' "$work/mutter.log" &&
        compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null
}
x_answers() { xdpyinfo >/dev/null 2>&1; }

# mutter's Wayland session on a virtual monitor of WIDTHxHEIGHT, on the desktop session's bus,
# which it needs; its Xwayland becomes the X display.
start_mutter_session() {
    export XDG_SESSION_TYPE=wayland
    export WAYLAND_DISPLAY=primecheck-mutter
    mutter --wayland --headless --virtual-monitor "$1" --wayland-display="$WAYLAND_DISPLAY" \
        --sm-disable >"$work/mutter.log" 2>&1 &
    window_manager_pid=$!
    pids+=($!)
    wait_for "$window_manager_pid" "$work/mutter.log" "mutter did not start Xwayland" x_named
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/mutter.log")
    XAUTHORITY=$(echo "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*)
    export DISPLAY XAUTHORITY
    wait_for "$window_manager_pid" "$work/mutter.log" \
        "mutter's Xwayland does not answer on $DISPLAY" x_answers
}

# KDE Plasma's Wayland session: kwin_wayland on a virtual monitor of WIDTHxHEIGHT, whose Xwayland
# becomes the X display. As kwin_wayland_wrapper does, the display is taken first (its lock file
# and sockets, tests/support/XDisplaySockets.py) and kwin handed the sockets. kwin_wayland carries
# the file capability cap_sys_resource, which a sandbox without it refuses to run ("Operation not
# permitted"); a copy under the same name, without it, runs. Where kwin ends without giving an X
# display, the test is skipped, with kwin's log.
kwin_named() { test -s "$work/kwin.display"; }
start_kwin_session() {
    export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=primecheck-kwin
    mkdir "$work/kwin"
    cp "$(command -v kwin_wayland)" "$work/kwin/" || skip_showing "no kwin_wayland to run"
    "$(dirname "${BASH_SOURCE[0]}")/XDisplaySockets.py" "$work/kwin.display" \
        "$work/kwin/kwin_wayland" --virtual --width "${1%x*}" --height "${1#*x}" \
        --socket "$WAYLAND_DISPLAY" --xwayland --no-lockscreen >"$work/kwin.log" 2>&1 &
    window_manager_pid=$!
    pids+=($!)
    when_ended=skip_showing wait_for "$window_manager_pid" "$work/kwin.log" \
        "kwin_wayland did not take an X display" kwin_named
    read -r DISPLAY <"$work/kwin.display"
    export DISPLAY
    leftovers+=("/tmp/.X${DISPLAY#:}-lock" "/tmp/.X11-unix/X${DISPLAY#:}")
    when_ended=skip_showing wait_for "$window_manager_pid" "$work/kwin.log" \
        "kwin_wayland's Xwayland does not answer on $DISPLAY" x_answers
}

# Starts a D-Bus session bus of its own, and on it the accessibility bus (AT-SPI) and its registry,
# as a desktop session has them before any program starts; and has Qt programs speak to that bus
# as they do for a screen reader. A Qt program that finds the bus registers with the registry at
# start and waits for its answer, and one that does not connects when a screen reader first asks
# for the bus: started on a busy machine while the session bus was still starting the services,
# either waited on them. So the services are started here, and the wait ends when the registry
# answers, or when the session bus gives up starting them and says why. The buses and the
# registry end with the session bus, which ends with the script; what they say goes to its log,
# session_bus_log. In a desktop's session (start_desktop_session) it is that session's bus, as on
# a desktop, where the window manager may start the accessibility bus too: kwin 6 does, and names
# it on the X display's root window, where Qt looks first.
start_accessibility_bus() {
    [ -n "${session_bus_log:-}" ] ||
        start_session_bus "$work/accessibility-session-bus" accessibility
    # The session bus's own time limit for starting a service ends the wait, not dbus-send's; the
    # address comes indented.
    local address call=(dbus-send --print-reply=literal --reply-timeout=600000)
    address=$("${call[@]}" --session --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress) ||
        fail_showing "the accessibility bus did not start" "$session_bus_log"
    read -r address <<<"$address"
    "${call[@]}" --bus="$address" --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
        org.freedesktop.DBus.Peer.Ping >/dev/null ||
        fail_showing "the accessibility registry did not start" "$session_bus_log"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Whether a window manager runs on the X display.
window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts the desktop's window manager on the X display and waits until it manages windows; its
# log goes to the work folder. In mutter's and kwin's Wayland sessions, the compositor itself
# manages them.
start_window_manager() {
    local run
    window_manager_log=$work/${desktop%-*}.log
    # No --replace: on a display of our own there is no window manager to replace. None of them
    # joins a session manager: there is none.
    case "$desktop" in
        openbox) run=(openbox) ;;
        mutter-x11) run=(mutter --x11 --sm-disable) ;;
        kwin-x11) run=(kwin_x11) ;;
        xfwm4) run=(xfwm4 --sm-client-disable) ;;
        muffin | marco | metacity) run=("$desktop" --sm-disable) ;;
        # With a folder of its own for the user's settings, which stays empty.
        icewm) run=(env ICEWM_PRIVCFG="$work/icewm" icewm) ;;
        mutter-wayland | kwin-wayland) run=() ;;
        *) fail "no desktop '$desktop'" ;;
    esac
    if [ "${#run[@]}" -gt 0 ]; then
        "${run[@]}" >"$window_manager_log" 2>&1 &
        window_manager_pid=$!
        pids+=($!)
    fi
    wait_for "$window_manager_pid" "$window_manager_log" "the window manager did not start" \
        window_manager_runs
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

# Prints the id of the first window named exactly $1, once it shows. A script that started the
# program under test sets program_pid, and its log is $work/program.log: the wait then fails as
# soon as the program has ended.
wait_for_window() {
    if [ -n "${program_pid:-}" ]; then
        wait_for "$program_pid" "$work/program.log" "no window named '$1' appeared" shown "$1"
    else
        wait_until shown "$1" || fail "no window named '$1' appeared"
    fi
    windows_named "$1" | head -1
}

wait_until_gone() {
    wait_until not_shown "$1" || fail "window '$1' did not go away"
}

# Whether the window named exactly $1 has the focus: the window manager names it the active window
# (_NET_ACTIVE_WINDOW), and the X server's input focus, where keys go, is in it. What it saw goes
# to $work/focus.txt. One xdotool asks for both, since the soak tests ask thousands of times; when
# there is no active window, that chain stops early, and each is asked alone.
named() { xdotool "$@" getwindowname 2>/dev/null || echo "none"; }
has_focus() {
    local names active focus
    if names=$(xdotool getactivewindow getwindowname %1 getwindowfocus getwindowname %1 \
        2>/dev/null) && [[ $names == *$'\n'* ]]; then
        active=${names%%$'\n'*}
        focus=${names#*$'\n'}
    else
        active=$(named getactivewindow)
        focus=$(named getwindowfocus)
    fi
    echo "active window: '$active'; input focus: '$focus'" >"$work/focus.txt"
    [ "$active" = "$1" ] && [ "$focus" = "$1" ]
}

# Waits until the window named exactly $1 has the focus. The tests never ask the window manager to
# activate a window: such a request, handled late by a busy window manager, would take the focus
# back from a box that the program shows meanwhile, and the window manager would put the box
# beside the window instead of where the program asks. So the focus is awaited where the window
# manager gives it: to a window as it shows, to the window after a click on it, as a person gives
# it, and back to the window when its box goes. When the wait gives up, it shows what it saw last,
# and the window manager's log where the script started it.
wait_for_focus() {
    local show_also=("$work/focus.txt" "${show_also[@]}")
    case " ${show_also[*]} " in
        *" ${window_manager_log:-} "*) ;;
        *) show_also+=(${window_manager_log:+"$window_manager_log"}) ;;
    esac
    wait_for "$program_pid" "$work/program.log" "'$1' did not take the focus${2:+ $2}" \
        has_focus "$1"
}
