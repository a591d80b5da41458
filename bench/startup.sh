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
deadline=$((SECONDS + 60))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the window manager did not start" >&2; exit 1; }
    sleep 0.1
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# One run: prints "milliseconds-to-window peak-KiB".
measure() {
    local name=$1
    shift
    cd "$work"
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --onlyvisible --name "^$name\$" >/dev/null 2>&1; do sleep 0.005; done
    end=$(date +%s%N)
    wmctrl -c "$name"
    wait "$pid" || true
    echo "$(((end - start) / 1000000)) $(cat "$work/rss")"
}

for _ in $(seq "$runs"); do
    measure "Bare window" "$bare" >>"$work/bare"
    measure "Bare window" "$bare" --text >>"$work/text"
    measure "Bare window" "$bare" --button >>"$work/button"
    measure "Простое или нет число" "$primecheck" >>"$work/primecheck"
done

# Prints "median-milliseconds median-KiB" of a results file.
medians() { echo "$(cut -d' ' -f1 "$1" | median) $(cut -d' ' -f2 "$1" | median)"; }
declare -A label=([bare]="bare window" [text]="bare window with a word"
    [button]="bare window with a button" [primecheck]=primecheck)
for run in bare text button primecheck; do
    read -r ms kib < <(medians "$work/$run")
    printf '%-28s %6s ms to window   %7s KiB peak RSS\n' "${label[$run]}" "$ms" "$kib"
done
# Prints the ratios of one run's medians to another's.
ratio() {
    read -r ms kib < <(medians "$work/$1")
    read -r base_ms base_kib < <(medians "$work/$2")
    awk -v a="$ms" -v b="$base_ms" -v c="$kib" -v d="$base_kib" -v n="${label[$1]} / ${label[$2]}" \
        'BEGIN { printf "%s: %.3fx time to window, %.3fx peak memory\n", n, a / b, c / d }'
}
ratio primecheck bare
ratio primecheck text
ratio primecheck button
ratio text bare
