#!/bin/bash
# Runs a command in a Wine prefix of its own whose screen density is DPI pixels per inch.
#   RunAtDpi.sh PREFIX DPI COMMAND [ARGUMENT...]
set -euo pipefail
export WINEPREFIX=$1
dpi=$2
shift 2
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
wineserver -w  # the density is read when Wine starts
"$@"
