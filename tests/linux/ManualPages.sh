#!/bin/bash
# Installs the built tree BUILD into a folder of its own, as `cmake --install` does, and checks its
# manual pages: man finds the English page for an English or no locale and the Russian one for a
# Russian locale, each renders without a warning, as lintian renders it, and each has the sections
# of Debian's manual pages in its language, the same in both.
#   ManualPages.sh BUILD
set -eu
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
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

# The sections of both pages in their order: the English names of Debian's manual pages, and in
# the same places the Russian ones of Debian's manpages-ru.
sections=$(cat <<'SECTIONS'
NAME|ИМЯ
SYNOPSIS|СИНТАКСИС
DESCRIPTION|ОПИСАНИЕ
OPTIONS|ПАРАМЕТРЫ
INPUT FORMAT|ФОРМАТ ВХОДНОГО ФАЙЛА
VERDICTS|ОТВЕТЫ
DIAGNOSTICS|ДИАГНОСТИКА
EXIT STATUS|КОД РЕЗУЛЬТАТА
ENVIRONMENT|ОКРУЖЕНИЕ
FILES|ФАЙЛЫ
EXAMPLES|ПРИМЕРЫ
SEE ALSO|СМ. ТАКЖЕ
SECTIONS
)
column=1
for page in "$manpath/man1/primecheck.1" "$manpath/ru/man1/primecheck.1"; do
    # man's warnings and groff's, in UTF-8, as lintian asks for them.
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" > /dev/null 2> "$work/warnings" ||
        fail_showing "man cannot render $page" "$work/warnings"
    [ ! -s "$work/warnings" ] || fail_showing "$page renders with warnings" "$work/warnings"
    sed -n 's/^\.SH *//p' "$page" | tr -d '"' > "$work/found"
    cut -d '|' -f "$column" <<<"$sections" > "$work/expected"
    diff "$work/expected" "$work/found" ||
        fail "$page has not the sections expected (<) but (>)"
    column=2
done
echo "manual pages: man finds each for its locale, and renders both without a warning"
