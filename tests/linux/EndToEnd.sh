#!/bin/bash
# Works the built program as a person would, on a virtual X display with a real window manager:
# the window appears with its caption, its frame at 192,107 in device pixels and its client area
# scaled to the screen's density and Qt's scale factor; a click opens a box captioned with the
# application title, centred on the screen, that says the verdict or the error, as a screen reader
# reads it; Enter dismisses it; and closing the window ends the process with 0.
#   EndToEnd.sh [-s WIDTHxHEIGHT] [-d DPI] [-f FACTOR] [-n NAME -t TITLE] [-o SCREENSHOT_DIR]
#               PROGRAM
#     -s  the screen's size (1024x768)
#     -d  the screen's density, Xft.dpi (96)
#     -f  Qt's scale factor, QT_SCALE_FACTOR (1)
#     -n  run a copy of the program at NAME, a path inside a fresh folder given as printf's format,
#         so that it can hold any bytes ('\xCF\xF0/CHECKER.EXE'); -t is then the title it must show
#     -o  take screenshots of the window and the boxes into this folder, on a desktop background
#         and in fixed fonts (ScreenshotFonts.conf), the boxes with the window behind them
set -euo pipefail

screen=1024x768
dpi=96
factor=1
name=""
title=""
screenshots=""
while getopts s:d:f:n:t:o: option; do
    case "$option" in
        s) screen=$OPTARG ;;
        d) dpi=$OPTARG ;;
        f) factor=$OPTARG ;;
        n) name=$OPTARG ;;
        t) title=$OPTARG ;;
        o) screenshots=$(realpath "$OPTARG") ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
program=$(realpath "$1")
caption="Простое или нет число"
if [ -z "$title" ]; then
    title=$(basename "$program")
    title=${title%%.*}
fi
suffix=""
[ "$dpi" = 96 ] || suffix="-${dpi}dpi"

fail_context="$screen, $dpi dpi, scale factor $factor"
export QT_SCALE_FACTOR=$factor
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"

# Device pixels for a length laid out at 96 dpi, as Qt scales it.
scaled() {
    awk -v n="$1" -v dpi="$dpi" -v factor="$factor" \
        'BEGIN { printf "%d", n * dpi / 96 * factor + 0.5 }'
}

# The pictures come out the same on every machine: in the fonts of their own, and in the window
# manager's own settings, not those that the machine sets for every user (in XDG_CONFIG_DIRS).
if [ -n "$screenshots" ]; then
    export FONTCONFIG_FILE
    FONTCONFIG_FILE=$(realpath "$(dirname "$0")/ScreenshotFonts.conf")
    mkdir "$work/no-system-settings"
    export XDG_CONFIG_DIRS=$work/no-system-settings
fi

# A display of our own at the density asked for, then the window manager on it.
start_display "$screen"
# For the pictures, the window manager draws its captions at that density too, as on a desktop
# whose settings set it.
[ -z "$screenshots" ] || echo "Xft.dpi: $dpi" | xrdb -merge
start_window_manager
# The desktop's background, a blue gradient, set as the root window's picture (_XROOTPMAP_ID),
# which compositing window managers draw too.
if [ -n "$screenshots" ]; then
    hsetroot -add '#2a5d8a' -add '#5b8fbf' -gradient 0 >/dev/null
fi
start_accessibility_bus
# Set while the window manager is connected: the server forgets resources when its last client goes.
echo "Xft.dpi: $dpi" | xrdb -merge

# Reads "X Y WIDTH HEIGHT" of a window's client area on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}

# Reads "LEFT RIGHT TOP BOTTOM" of the frame the window manager put around a window.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; }
frame_extents() {
    wait_for "$window_manager_pid" "$window_manager_log" "window $1 got no frame" framed "$1"
    xprop -id "$1" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}'
}

# Reads "X Y WIDTH HEIGHT" of a window's frame on the screen.
frame_geometry() {
    local x y width height left right top bottom
    read -r x y width height < <(client_geometry "$1")
    read -r left right top bottom < <(frame_extents "$1")
    echo $((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))
}

# Takes the picture $1 of the windows after it, with their frames and a margin of the desktop
# around them, once the window manager has given the last of them the focus and the screen has
# settled: two captures in a row alike.
shoot() {
    [ -n "$screenshots" ] || return 0
    local name=$1 id x y width height left=100000 top=100000 right=0 bottom=0
    shift
    wait_for_focus "$(xdotool getwindowname "${!#}")" "for the picture $name"
    for id; do
        read -r x y width height < <(frame_geometry "$id")
        left=$((x < left ? x : left)) top=$((y < top ? y : top))
        right=$((x + width > right ? x + width : right))
        bottom=$((y + height > bottom ? y + height : bottom))
    done
    shot_size=$((right - left + 80))x$((bottom - top + 80))
    shot_area=$shot_size+$((left - 40))+$((top - 40))
    : >"$work/shot.rgb"
    wait_for "$program_pid" "$work/program.log" "the screen did not settle for the picture $name" \
        settled
    # Without the time of writing, so that the same picture makes the same file.
    convert -size "$shot_size" -depth 8 "rgb:$work/shot.rgb" -strip \
        -define png:exclude-chunks=date,time "$screenshots/$name$suffix.png"
}
settled() {
    import -window root -crop "$shot_area" +repage -depth 8 "rgb:$work/next.rgb"
    cmp -s "$work/shot.rgb" "$work/next.rgb" && return
    mv "$work/next.rgb" "$work/shot.rgb"
    return 1
}

# The box's frame centred on the screen, give or take the rounding of odd sizes. mutter may map the
# box where it places new windows and move it where the program asks a moment later, on a busy
# machine after the box shows: so its place is awaited.
box_centred() {
    local x y width height
    read -r x y width height < <(frame_geometry "$box")
    box_dx=$((x + width / 2 - ${screen%x*} / 2)) box_dy=$((y + height / 2 - ${screen#*x} / 2))
    box_place="box frame ${width}x$height at $x,$y: centre $((x + width / 2)),$((y + height / 2))"
    [ "${box_dx#-}" -le 2 ] && [ "${box_dy#-}" -le 2 ]
}
expect_centred() {
    wait_until box_centred || {
        echo "$box_place"
        fail "the box's frame is centred $box_dx,$box_dy px off the screen's centre"
    }
    echo "$box_place"
}

# Expects a line that the box shows to be exactly $1, read as a screen reader reads the box (its
# button's OK and any other part a Qt version names are left alone). When it cannot be read, what
# the screen reader said last is shown, and what the accessibility bus said.
screen_reader=$(realpath "$(dirname "$0")/ScreenReader.py")
read_box() { "$screen_reader" "$program_pid" "$title" >"$work/box.txt" 2>&1; }
expect_box_says() {
    local show_also=("$work/box.txt" "$session_bus_log")
    wait_for "$program_pid" "$work/program.log" "the box could not be read" read_box
    local said
    said=$(paste -sd '|' "$work/box.txt")
    grep -qxF "$1" "$work/box.txt" || fail "the box says '$said', not '$1'"
    echo "the box says: $said"
}

# Gives the window the focus as a person does, with a click on it, away from the button: the
# window manager takes the click's time as that of the focus, so that a box the program shows later
# is never denied the focus for it. (mutter 48 on X, Debian 13's, loses the first click into a
# window that it focused as the window showed, when the click comes at once: without this one, the
# click on the button.)
click_window() {
    read -r x y _ _ < <(client_geometry "$window")
    xdotool mousemove $((x + $(scaled 10))) $((y + $(scaled 10))) click 1
    wait_for_focus "$caption" "after a click on it"
}

# Clicks "Считать" in the main window, then expects a box captioned with the title, centred.
click_check() {
    read -r x y _ _ < <(client_geometry "$window")
    xdotool mousemove $((x + $(scaled $((178 + 37))))) $((y + $(scaled $((255 + 12))))) click 1
    box=$(wait_for_window "$title")
    expect_centred
}

cd "$work"
if [ -n "$name" ]; then
    copy="$work/$(printf "$name")"
    mkdir -p "$(dirname "$copy")"
    cp "$program" "$copy"
    program=$copy
fi
printf '17\n' > in.txt
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

window=$(wait_for_window "$caption")
wait_for_focus "$caption" "when it showed"
read -r _ _ width height < <(client_geometry "$window")
read -r x y _ _ < <(frame_geometry "$window")
[ "$width x $height" = "$(scaled 449) x $(scaled 284)" ] || fail "client area is $width x $height"
[ "$x,$y" = "192,107" ] || fail "window is at $x,$y"
echo "window frame at $x,$y, client area $width x $height"
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
[[ $actions == *=* ]] || fail "the window manager names no allowed actions: $actions"
[[ $actions == *MAXIMIZE* ]] && fail "the window can be maximised: $actions"
[[ $actions == *RESIZE* ]] && fail "the window can be resized: $actions"
shoot window "$window"
click_window

# Each box takes the focus, Enter dismisses it, and the window has the focus back.
dismiss_box() {
    wait_for_focus "$title" "when it showed"
    xdotool key Return
    wait_until_gone "$title"
    wait_for_focus "$caption" "back after the box"
}

# A prime, dismissed with Enter.
click_check
expect_box_says "Простое"
shoot verdict "$window" "$box"
dismiss_box

# The button has the focus again: Enter on the main window runs the check once more.
printf '9\n' > in.txt
xdotool key Return
box=$(wait_for_window "$title")
expect_centred
expect_box_says "Не простое"
dismiss_box

# No input file: an error box, and the window can be closed right after it.
rm in.txt
click_check
expect_box_says "File not found."
shoot error "$window" "$box"
dismiss_box

wmctrl -c "$caption"
ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_until ended ||
    fail_showing "the program did not end when its window was closed" "$work/program.log"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with exit code $status"
echo "end-to-end ($fail_context, title $title): 1 passed, 0 failed"
