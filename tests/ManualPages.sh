#!/bin/bash
# Installs the built tree BUILD into a folder of its own, as `cmake --install` does, and checks its
# manual pages: man finds the English page for an English or no locale and the Russian one for a
# Russian locale, each renders without a warning, as lintian renders it, and the Russian page has
# as many sections as the English one.
#   ManualPages.sh BUILD
set -eu
# shellcheck source=tests/ScriptSupport.sh
source "$(dirname "$0")/ScriptSupport.sh"
build=$1

cmake --install "$build" --prefix "$work/usr" > "$work/install.log" 2>&1 ||
    fail_showing "cmake --install failed" "$work/install.log"
manpath=$work/usr/share/man
# The locale man is given, and the folder whose page it must find.
while read -r language folder; do
    # Given as MANPATH: with -M, man looks in no folder of a language.
    page=$(MANPATH=$manpath man -L "$language" -w primecheck) ||
        fail "man finds no page of primecheck for the locale $language"
    [ "$page" = "$manpath/$folder/primecheck.1" ] ||
        fail "for the locale $language, man finds $page, not $manpath/$folder/primecheck.1"
done <<'LOCALES'
C man1
en_GB.UTF-8 man1
ru ru/man1
ru_RU.UTF-8 ru/man1
LOCALES

sections=()
for page in "$manpath/man1/primecheck.1" "$manpath/ru/man1/primecheck.1"; do
    # man's warnings and groff's, in UTF-8, as lintian asks for them.
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" > /dev/null 2> "$work/warnings" ||
        fail_showing "man cannot render $page" "$work/warnings"
    [ ! -s "$work/warnings" ] || fail_showing "$page renders with warnings" "$work/warnings"
    sections+=("$(grep -c '^\.SH' "$page")")
done
[ "${sections[0]}" = "${sections[1]}" ] ||
    fail "the English page has ${sections[0]} sections, the Russian one ${sections[1]}"
echo "manual pages: man finds each for its locale, and renders both without a warning"
