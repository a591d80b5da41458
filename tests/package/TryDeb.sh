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
# The root sees the work folder alone: the display's socket goes there, a hard link to it.
ln "/tmp/.X11-unix/X${DISPLAY#:}" "$work/"
cp "$deb" "$work/"
"$root/tools/release-root" run "$release" "$work" -- "$(dirname "$0")/TryDebInRoot.sh" \
    "$work/$(basename "$deb")" "$DISPLAY" "$work" > "$work/root.log" 2>&1 &
root_pid=$!
# The root is left only by pbuilder, which unmounts the work folder first: on any failure the
# display goes, the program with it, and the root ends before the work folder is removed.
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait "$root_pid" 2>/dev/null || true
    cleanup
}
trap finish EXIT
in_root_failed() {
    cat "$work/root.log" "$work/program.log" 2>/dev/null
    fail "$*"
}

# Installing the package and what it needs takes as long as it takes: TryDebInRoot.sh lists the
# package's files once it is installed, and the root ends at once should it fail.
until [ -s "$work/files" ]; do
    kill -0 "$root_pid" 2>/dev/null || in_root_failed "the package did not install"
    sleep 1
done
window=$(wait_for_window "$caption")
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# The button has the focus.
xdotool key Return
box=$(wait_for_window primecheck)
# A message box copies its text on Ctrl+C.
xdotool windowactivate --sync "$box" key ctrl+c
copied() { xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | grep -x "$1" >/dev/null; }
wait_until copied "Простое" ||
    fail "the box does not say Простое: $(xclip -o -selection clipboard 2>&1 | tr '\n' ' ')"
echo "the box says Простое"
xdotool windowactivate --sync "$box" key Return
wait_until_gone primecheck
wmctrl -c "$caption"

status=0
wait "$root_pid" || status=$?
grep -v '^I: ' "$work/root.log" | tail -n 5
[ "$(cat "$work/status")" = 0 ] || in_root_failed "the program ended with status $(cat "$work/status")"
[ "$status" -eq 0 ] || in_root_failed "installing or purging failed"
echo "$(basename "$deb"): installed, started from the menu, answered, closed and purged clean"
