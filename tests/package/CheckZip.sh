#!/bin/bash
# Checks the Windows zip that `make package` built: it holds the primecheck.exe built in the root
# of the first release in tools/packages/releases, the sample in.txt, README.txt and the release
# notes NEWS.txt (every release's, as tools/release/news writes them), nothing else, and README.txt
# and NEWS.txt are UTF-8 with a byte-order mark and CRLF line ends, Russian first, so that any
# Notepad shows them right. On a machine of that release, whose mingw-w64 is the same, the zip's
# program is byte for byte the build-win32/primecheck.exe that the Windows tests run.
#   CheckZip.sh ROOT VERSION
set -eu
root=$1
version=$2
zip=$root/dist/primecheck-$version-win32.zip
if [ ! -f "$zip" ]; then
    echo "SKIPPED: no $zip; make package builds it"
    exit 77
fi

# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"

entries=$(unzip -Z1 "$zip" | tr '\n' ' ')
[ "$entries" = "NEWS.txt README.txt in.txt primecheck.exe " ] || fail "the zip holds: $entries"
unzip -q "$zip" -d "$work"
cmp "$work/primecheck.exe" "$root/build-deb/win32/primecheck.exe" || fail "not the built primecheck.exe"
windows_release=$(awk 'NR == 1 { print $2 }' "$root/tools/packages/releases")
if [ "$(. /etc/os-release && echo "$VERSION_CODENAME")" = "$windows_release" ]; then
    cmp "$work/primecheck.exe" "$root/build-win32/primecheck.exe" ||
        fail "the zip's primecheck.exe is not build-win32's, which the Windows tests run"
    echo "primecheck.exe is build-win32's, which the Windows tests run"
else
    echo "primecheck.exe is built by $windows_release's mingw-w64, build-win32's by this machine's"
fi
cmp "$work/in.txt" "$root/in.txt" || fail "not the sample in.txt"

# Each text file in UTF-8 with a byte-order mark and CRLF line ends, in Russian ($2 at a line's
# start) and then in English ($3).
check_text() {
    local text=$work/$1 russian english
    [ "$(head -c 3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$1 has no BOM"
    iconv -f UTF-8 -t UTF-8 "$text" > /dev/null || fail "$1 is not UTF-8"
    # Every line, the last one too, ends in CR LF.
    [ "$(tail -c 2 "$text" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$1's end is not CRLF"
    [ "$(grep -c "$(printf '\r')\$" "$text")" -eq "$(wc -l < "$text")" ] ||
        fail "$1 has lines that do not end in CRLF"
    russian=$(grep -n "$2" "$text" | head -1 | cut -d: -f1)
    english=$(grep -n "$3" "$text" | head -1 | cut -d: -f1)
    [ -n "$russian" ] && [ -n "$english" ] && [ "$russian" -lt "$english" ] ||
        fail "$1 is not in Russian, then English"
}
check_text README.txt 'Что делает программа' 'What it does'
check_text NEWS.txt 'Что нового' 'What is new'
# The notes are the tree's, this version's among them.
tail -c +4 "$work/NEWS.txt" | tr -d '\r' | diff - <("$root/tools/release/news" text) ||
    fail "NEWS.txt is not the notes of tools/release/news text (>)"
heading="$version ($("$root/tools/release/news" date "$version"))"
tr -d '\r' < "$work/NEWS.txt" | grep -qxF "$heading" || fail "NEWS.txt has no notes of $version"
echo "$(basename "$zip"): $entries- README.txt and NEWS.txt are UTF-8 with BOM and CRLF"
