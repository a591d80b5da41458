#!/bin/bash
# Checks the Windows Installer package that `make package` built for what Windows reads in it and
# Wine does not show (TryMsi.sh, in build-win32, installs it under Wine): its summary says that it
# needs no elevated rights and that its files are compressed, and its language is Russian; its
# texts are in code page 1251, so that they show right on any Windows; it installs for the user
# alone (no ALLUSERS) the project's version; and it holds the zip's primecheck.exe and nothing else.
#   CheckMsi.sh ROOT VERSION
set -eu
# shellcheck source=tests/package/WindowsInstaller.sh
source "$(dirname "$0")/WindowsInstaller.sh"

summary=$(msiinfo suminfo "$msi")
# The word count: 2, compressed files; 8, no elevated rights needed (no prompt for them).
word_count=$(sed -n 's/^Source: \([0-9]*\) .*/\1/p' <<<"$summary")
[ -n "$word_count" ] || fail "no word count in the summary: $summary"
[ $((word_count & 10)) -eq 10 ] || fail "the word count $word_count does not say 8 and 2"
grep -q -x 'Template: Intel;1049' <<<"$summary" || fail "not for Intel in Russian: $summary"
msiinfo export "$msi" _ForceCodepage | tr -d '\r' | grep -q -x "1251"$'\t'"_ForceCodepage" ||
    fail "the texts are not in code page 1251"

properties=$(msiinfo export "$msi" Property | tr -d '\r')
for property in "ProductVersion"$'\t'"$version" "ProductLanguage"$'\t'1049; do
    grep -q -x -F "$property" <<<"$properties" || fail "not $property: $properties"
done
! grep -q $'^ALLUSERS\t' <<<"$properties" || fail "installs for all users: $properties"

msiextract -C "$work/msi" "$msi" >"$work/files"
[ "$(cat "$work/files")" = Programs/primecheck/primecheck.exe ] ||
    fail "the package holds: $(cat "$work/files")"
unzip -q -d "$work/zip" "$zip" primecheck.exe
cmp "$work/msi/Programs/primecheck/primecheck.exe" "$work/zip/primecheck.exe" ||
    fail "not the zip's primecheck.exe"
echo "$(basename "$msi"): needs no elevation (word count $word_count), Russian in code page" \
    "1251, for the user alone, holds the zip's primecheck.exe"
