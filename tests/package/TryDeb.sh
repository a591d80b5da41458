#!/bin/bash
# Installs the Debian package that `make package` built for a release with apt on a fresh root of
# that release, starts it from its menu command as a desktop would, on a virtual display with a
# window manager, and expects "Простое" for the 2147483647 in the user's in.txt; then closes it,
# purges the package, and expects none of its files left (TryDebInRoot.sh does that part).
#   TryDeb.sh ROOT VERSION SUFFIX     (SUFFIX: deb12, deb13, as in tools/releases)
set -euo pipefail
# shellcheck source=tests/package/ReleaseDeb.sh
source "$(dirname "$0")/ReleaseDeb.sh"
# shellcheck source=tests/ScriptSupport.sh
source "$(dirname "$0")/../ScriptSupport.sh"
fail_context=$release
caption="Простое или нет число"

start_display 1024x768
start_window_manager
# Set while the window manager is connected: the server forgets resources when its last client goes.
echo "Xft.dpi: 192" | xrdb -merge
# The root sees the work folder alone: the display's socket goes there, a hard link to it.
ln "/tmp/.X11-unix/X${DISPLAY#:}" "$work/"
cp "$deb" "$work/"
"$root/tools/release-root" run "$release" "$work" -- "$(dirname "$0")/TryDebInRoot.sh" \
    "$work/$(basename "$deb")" "$DISPLAY" "$work" > "$work/root.log" 2>&1 &
root_pid=$!
# The root is left only by pbuilder, which unmounts the work folder first: on any failure the
# display goes, the program with it, and the root ends before the work folder is removed.
finish() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait "$root_pid" 2>/dev/null || true
    [ "$status" -eq 0 ] || cat "$work/root.log" "$work/program.log" 2>/dev/null | grep -v '^I: ' |
        tail -n 40 >&2
    cleanup
}
trap finish EXIT

# Installing the package and what it needs takes as long as it takes: TryDebInRoot.sh lists the
# package's files once it is installed, and the root ends at once should it fail.
until [ -s "$work/files" ]; do
    kill -0 "$root_pid" 2>/dev/null || fail "the package did not install"
    sleep 1
done
window=$(wait_for_window "$caption")
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# The button has the focus.
xdotool key Return
box=$(wait_for_window primecheck)
# The box's text, read off the screen: at 192 dpi the letters are large enough to read surely.
import -window "$box" "$work/box.png"
verdict=$(tesseract "$work/box.png" - -l rus 2>/dev/null | tr -s ' \n' ' ')
echo "the box says: $verdict"
case " $verdict " in *" Простое "*) ;; *) fail "the box does not say Простое" ;; esac
xdotool windowactivate --sync "$box" key Return
wait_until_gone primecheck
wmctrl -c "$caption"

status=0
wait "$root_pid" || status=$?
grep -v '^I: ' "$work/root.log" | tail -n 5
[ "$(cat "$work/status")" = 0 ] || fail "the program ended with status $(cat "$work/status")"
[ "$status" -eq 0 ] || fail "installing or purging failed"
echo "$(basename "$deb"): installed, started from the menu, answered, closed and purged clean"
