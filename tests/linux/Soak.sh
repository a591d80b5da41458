#!/bin/bash
# Clicks the built program's button many times as a person would, on a display with a window
# manager (WithDisplay.sh WithWindowManager.sh Soak.sh ...): Enter on the focused button, wait
# for the box, Enter to dismiss it, with in.txt rotating through a prime, an invalid number, no
# file and an empty file. After a warm-up, the resident memory may grow by at most MAX_GROWTH_KIB,
# the open descriptors must stay the same, and the window must still be there and close normally.
#   Soak.sh PROGRAM [CLICKS] [WARM_UP_CLICKS] [MAX_GROWTH_KIB]
set -euo pipefail

program=$(realpath "$1")
clicks=${2:-1000}
warm_up=${3:-50}
max_growth_kib=${4:-512}
caption="Простое или нет число"
title=$(basename "$program")
title=${title%%.*}

# Polls every hundredth of a second: a thousand clicks wait often.
poll_interval=0.01
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"

# Keys go to the focused window, so each key waits until the window that should take it has the
# focus: a key pressed while the box is still coming or going would be lost.
press_enter_in() {
    wait_for_focus "$1" "(click $click)"
    xdotool key Return
}

resident_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$program_pid/status"; }
descriptors() { find "/proc/$program_pid/fd" -mindepth 1 | wc -l; }

cd "$work"
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
wait_for "$program_pid" "$work/program.log" "the window did not appear" shown "$caption"

start=$SECONDS
for ((click = 1; click <= clicks; click++)); do
    case $((click % 4)) in
        1) printf '2147483647\n' >in.txt ;;
        2) printf 'abc\n' >in.txt ;;
        3) rm -f in.txt ;;
        0) : >in.txt ;;
    esac
    press_enter_in "$caption"
    press_enter_in "$title"
    if [ "$click" -eq "$warm_up" ]; then
        resident_after_warm_up=$(resident_kib)
        descriptors_after_warm_up=$(descriptors)
    fi
done
wait_for_focus "$caption" "back at the end"
resident=$(resident_kib)
open=$(descriptors)
growth=$((resident - resident_after_warm_up))
echo "soak: $clicks clicks in $((SECONDS - start)) s; resident memory ${resident_after_warm_up} KiB" \
    "after $warm_up, ${resident} KiB at the end (${growth} KiB more); descriptors" \
    "$descriptors_after_warm_up, then $open"

[ "$growth" -le "$max_growth_kib" ] ||
    fail "resident memory grew by $growth KiB over $((clicks - warm_up)) clicks"
[ "$open" -eq "$descriptors_after_warm_up" ] ||
    fail "open descriptors went from $descriptors_after_warm_up to $open"
xdotool search --onlyvisible --name "^$caption\$" >/dev/null || fail "the window is gone"

wmctrl -c "$caption"
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_until ended ||
    fail_showing "the program did not end when its window was closed" "$work/program.log"
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
