#!/bin/bash
# Checks the Windows zip that `make package` built: it holds the primecheck.exe built in the root
# of the first release in tools/packages/releases, the sample in.txt and README.txt, nothing else,
# and README.txt is UTF-8 with a byte-order mark and CRLF line ends, Russian first, so that any
# Notepad shows it right. On a machine of that release, whose mingw-w64 is the same, the zip's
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
[ "$entries" = "README.txt in.txt primecheck.exe " ] || fail "the zip holds: $entries"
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

readme=$work/README.txt
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no BOM"
iconv -f UTF-8 -t UTF-8 "$readme" > /dev/null || fail "README.txt is not UTF-8"
# Every line, the last one too, ends in CR LF.
[ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "README.txt's end is not CRLF"
[ "$(grep -c "$(printf '\r')\$" "$readme")" -eq "$(wc -l < "$readme")" ] ||
    fail "README.txt has lines that do not end in CRLF"
russian=$(grep -n 'Что делает программа' "$readme" | cut -d: -f1)
english=$(grep -n 'What it does' "$readme" | cut -d: -f1)
[ -n "$russian" ] && [ -n "$english" ] && [ "$russian" -lt "$english" ] ||
    fail "README.txt is not in Russian, then English"
echo "$(basename "$zip"): $entries- README.txt is UTF-8 with BOM and CRLF"
