#!/bin/bash
# Start-up of primecheck beside a bare Qt Widgets window of the same size, on a virtual display
# with a window manager: the time from launch until the window is mapped, and the peak resident
# memory of a run that opens the window and closes it. The programs take turns, so that all see
# the same machine; medians of RUNS runs each (default 15), then primecheck's ratios to the bare
# window, and to the bare window with one captioned button (the floor for a window with text).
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
    measure "Bare window" "$bare" --button >>"$work/button"
    measure "Простое или нет число" "$primecheck" >>"$work/primecheck"
done

# Prints "median-milliseconds median-KiB" of a results file.
medians() { echo "$(cut -d' ' -f1 "$1" | median) $(cut -d' ' -f2 "$1" | median)"; }
read -r ms kib < <(medians "$work/primecheck")
for baseline in "bare window:bare" "bare window with a button:button"; do
    read -r base_ms base_kib < <(medians "$work/${baseline#*:}")
    printf '%-28s %6s ms to window   %7s KiB peak RSS\n' "${baseline%:*}" "$base_ms" "$base_kib"
    ratios+=("$(awk -v a="$ms" -v b="$base_ms" -v c="$kib" -v d="$base_kib" -v n="${baseline%:*}" \
        'BEGIN { printf "primecheck / %s: %.3fx time to window, %.3fx peak memory", n, a / b, c / d }')")
done
printf '%-28s %6s ms to window   %7s KiB peak RSS\n' primecheck "$ms" "$kib"
printf '%s\n' "${ratios[@]}"
