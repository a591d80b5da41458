#!/bin/bash
# Runs a command on a virtual X display of its own, which is removed afterwards.
#   WithDisplay.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/ScriptSupport.sh"
start_display 1024x768
"$@"
