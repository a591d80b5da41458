#!/bin/sh
# Checks the executable that ships, without running it: a PE32 Windows GUI program for the Intel
# 386 that imports nothing but Windows' own DLLs, and nothing of them that older Windows lack, so
# it runs on any Windows as a single file.
#   CheckShippedExecutable.sh OBJDUMP EXECUTABLE
set -eu
objdump=$1
executable=$2
headers=$("$objdump" -p "$executable")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

printf '%s\n' "$headers" | grep -q 'file format pei-i386' || fail "not an Intel 386 PE file"
printf '%s\n' "$headers" | grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' || fail "not PE32"
printf '%s\n' "$headers" | grep -Eq '^Subsystem[[:space:]]+00000002' || fail "not a GUI program"

# The DLLs present on every Windows that the program may use.
windows_dlls="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll"
imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no imports found"
for dll in $imports; do
    case " $(echo $windows_dlls) " in
        *" $dll "*) ;;
        *) fail "imports $dll, which Windows does not have" ;;
    esac
done
# What Windows 10 added for screens of several densities the program looks up when it runs:
# imported, it would keep the program from starting on older Windows.
# An imported function's line: its address, an ordinal column where newer binutils (Debian 13's)
# print one, its hint, its name.
imports_function() {
    printf '%s\n' "$headers" |
        grep -Eq "^[[:space:]]+[0-9a-f]+[[:space:]]+(<none>[[:space:]]+)?[0-9a-f]+[[:space:]]+$1\$"
}
for function in GetDpiForWindow AdjustWindowRectExForDpi; do
    ! imports_function "$function" || fail "imports $function, which Windows before 10 lacks"
done
imports_function GetDeviceCaps || fail "the imported functions are not listed as expected"
echo "shipped executable: PE32 GUI for i386, imports $(echo $imports)"
