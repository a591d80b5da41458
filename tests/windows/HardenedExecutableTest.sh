#!/bin/bash
# Shows that CheckHardenedExecutable.py catches what it must: on a program linked without ASLR,
# relocations, DEP or (for x86-64) high-entropy ASLR, with a writable and executable section, the
# checked string functions but no stack protector, and no version resource, it fails naming each of
# them, and only those.
#   HardenedExecutableTest.sh CHECKER UNHARDENED VERSION SOURCE POINTER_SIZE
set -eu
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
checker=$1
unhardened=$2
version=$3
source=$4
pointer_size=$5

status=0
"$checker" "$unhardened" "$version" "$source" > "$work/found" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/found"; fail "the checker ended with $status, not 1"; }
{
    echo "ASLR: not marked for a random base (DYNAMIC_BASE)"
    echo "ASLR: no relocations, so Windows cannot move it"
    echo "DEP: not marked compatible with DEP (NX_COMPAT)"
    if [ "$pointer_size" -eq 8 ]; then
        echo "high-entropy ASLR: a 64-bit program without HIGH_ENTROPY_VA"
    fi
    echo "no writable code: section .wx is writable and executable"
    echo "stack protector: __stack_chk_fail is called from 1 place(s) only"
    echo "version resource: none"
} > "$work/expected"
sed "s|^$unhardened: ||" "$work/found" | diff "$work/expected" - ||
    fail "the checker named not the faults expected (<) but (>)"
echo "the check of the hardening names each property missing, and only those"
