#!/bin/bash
# Runs a command under the openbox window manager on the current X display, as on a desktop: new
# windows are decorated and take the focus, and closing a box hands it back to its owner.
#   WithWindowManager.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/ScriptSupport.sh"
start_window_manager
"$@"
