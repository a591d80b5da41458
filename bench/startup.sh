#!/bin/bash
# Start-up of primecheck beside a bare Qt Widgets window of the same size, on a virtual display
# with a window manager: the time from launch until the window is mapped, and the peak resident
# memory of a run that opens the window and closes it. The programs take turns, so that all see
# the same machine; medians of RUNS runs each (default 15), then primecheck's ratios to the bare
# window, to the bare window drawing one word (what showing any text costs), and to the bare window
# with one captioned button (the floor for a window like primecheck's).
#   startup.sh PRIMECHECK BARE_WINDOW
set -euo pipefail
runs=${RUNS:-15}
primecheck=$(realpath "$1")
bare=$(realpath "$2")
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../tests/support/ScriptSupport.sh"
start_display 1024x768
start_window_manager

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The window manager maps each window's frame as a child of the root window; xev reports those
# mappings as they happen, so the time to a window is taken without polling the display.
coproc mapped { exec stdbuf -oL xev -root -event substructure; }
pids+=("$mapped_PID")

# One run: prints "microseconds-to-window peak-KiB".
measure() {
    local name=$1
    shift
    cd "$work"
    local line=""
    while read -r -t 0.05 -u "${mapped[0]}" line; do :; done # what the last run left
    line=""
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 &
    local pid=$!
    until [[ $line == MapNotify* ]]; do
        read -r -t 60 -u "${mapped[0]}" line || fail "$name: no window was mapped"
    done
    local end=$EPOCHREALTIME
    wait_until wmctrl -c "$name" || fail "$name: the window did not close"
    wait "$pid" || true
    echo "$((${end//[.,]/} - ${start//[.,]/})) $(cat "$work/rss")"
}

# One run of each program, named as in the results.
run() {
    case $1 in
        bare) measure "Bare window" "$bare" ;;
        text) measure "Bare window" "$bare" --text ;;
        button) measure "Bare window" "$bare" --button ;;
        primecheck) measure "Простое или нет число" "$primecheck" ;;
    esac
}
programs=(bare text button primecheck)
# A first round, not counted, brings the programs' files into the page cache.
for program in "${programs[@]}"; do run "$program" >/dev/null; done
for _ in $(seq "$runs"); do
    for program in "${programs[@]}"; do run "$program" >>"$work/$program"; done
done

# Prints "median-microseconds median-KiB" of a program's results.
medians() { echo "$(cut -d' ' -f1 "$work/$1" | median) $(cut -d' ' -f2 "$work/$1" | median)"; }
declare -A label=([bare]="bare window" [text]="bare window with a word"
    [button]="bare window with a button" [primecheck]=primecheck)
for program in "${programs[@]}"; do
    read -r us kib < <(medians "$program")
    printf '%-26s %6.1f ms to window  %6s KiB peak RSS\n' "${label[$program]}" "$((us / 100))e-1" "$kib"
done
# Prints the ratios of one run's medians to another's.
ratio() {
    read -r us kib < <(medians "$1")
    read -r base_us base_kib < <(medians "$2")
    awk -v a="$us" -v b="$base_us" -v c="$kib" -v d="$base_kib" -v n="${label[$1]} / ${label[$2]}" \
        'BEGIN { printf "%s: %.3fx time to window, %.3fx peak memory\n", n, a / b, c / d }'
}
ratio primecheck bare
ratio primecheck text
ratio primecheck button
ratio text bare
