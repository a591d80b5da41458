#!/bin/bash
# Runs a Windows program in a Wine prefix of its own whose screen density is DPI pixels per inch,
# and tells it, in PRIMECHECK_TEST_DPI, the density asked for.
#   RunAtDpi.sh PREFIX DPI WINE PROGRAM [ARGUMENT...]
set -euo pipefail
export WINEPREFIX=$1
dpi=$2
export PRIMECHECK_TEST_DPI=$dpi
wine=$3
shift 3
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
wineserver -w  # the density is read when Wine starts
"$wine" "$@"
