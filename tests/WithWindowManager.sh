#!/bin/bash
# Runs a command under the openbox window manager on the current X display, as on a desktop: new
# windows are decorated and take the focus, and closing a box hands it back to its owner.
#   WithWindowManager.sh COMMAND [ARGUMENT...]
set -euo pipefail
openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill $openbox 2>/dev/null || true' EXIT
deadline=$((SECONDS + 60))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "the window manager did not start" >&2; exit 1; }
    sleep 0.1
done
"$@"
