#!/bin/bash
# Start-up of primecheck beside a bare Qt Widgets window, on a virtual display with a window
# manager: the time from launch until the window is mapped, and the peak resident memory of a run
# that opens the window and closes it. Medians of RUNS runs (default 10).
#   startup.sh PRIMECHECK BARE_WINDOW
set -euo pipefail
runs=${RUNS:-10}
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 display <&"$displayfd"
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One run: prints "milliseconds-to-window peak-KiB".
measure() {
    local program=$1 name=$2
    cd "$work"
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$program" >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --onlyvisible --name "^$name\$" >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    wmctrl -c "$name"
    wait "$pid" || true
    echo "$(((end - start) / 1000000)) $(cat "$work/rss")"
}

report() {
    local program=$1 name=$2
    local results
    results=$(for _ in $(seq "$runs"); do measure "$program" "$name"; done)
    printf '%-14s %6s ms to window   %7s KiB peak RSS\n' "$(basename "$program")" \
        "$(cut -d' ' -f1 <<<"$results" | median)" "$(cut -d' ' -f2 <<<"$results" | median)"
}

report "$(realpath "$2")" "Bare window"
report "$(realpath "$1")" "Простое или нет число"
