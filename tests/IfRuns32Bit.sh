#!/bin/sh
# Runs COMMAND where this machine can execute 32-bit x86 code, which some x86-64 machines refuse
# altogether. It asks by running PROBE, a 32-bit Windows program, under Wine and reading its answer.
# Elsewhere it says why in one line and exits 77, which the test runner reports as skipped.
#   IfRuns32Bit.sh PROBE COMMAND [ARGUMENT...]
set -u
probe=$1
shift
command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 1; }
answer=$(wine "$probe" 2>&1)
case "$answer" in
    *"32-bit code runs"*) exec "$@" ;;
esac
reason=$(printf '%s\n' "$answer" | grep -m1 -i -E 'error|cannot|denied' ||
    printf '%s\n' "$answer" | head -n 1)
echo "SKIPPED: this machine cannot execute 32-bit x86 code (wine: ${reason:-no answer})"
exit 77
