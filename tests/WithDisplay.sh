#!/bin/bash
# Runs a command on a virtual X display of its own, which is removed afterwards.
#   WithDisplay.sh COMMAND [ARGUMENT...]
set -euo pipefail
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
read -r -t 10 display <&"$displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
