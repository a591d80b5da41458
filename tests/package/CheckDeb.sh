#!/bin/bash
# Checks the Debian package that `make package` built: lintian finds no error and no warning, the
# program carries Debian's hardening, the desktop entry and the AppStream metadata validate, the
# version is the project's, no development package is needed to run it, and it holds exactly the
# files a user should get.
#   CheckDeb.sh ROOT VERSION
set -eu
root=$1
version=$2
deb=$root/dist/primecheck_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    echo "SKIPPED: no $deb; make package builds it"
    exit 77
fi

# shellcheck source=tests/ScriptSupport.sh
source "$(dirname "$0")/../ScriptSupport.sh"

lintian --fail-on error,warning "$deb" || fail "lintian reports an error or a warning"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *-dev*) fail "depends on a development package: $depends" ;; esac

dpkg-deb -x "$deb" "$work/root"
cat > "$work/expected" <<'FILES'
/usr/bin/primecheck
/usr/share/applications/primecheck.desktop
/usr/share/doc/primecheck/changelog.gz
/usr/share/doc/primecheck/copyright
/usr/share/icons/hicolor/128x128/apps/primecheck.png
/usr/share/icons/hicolor/256x256/apps/primecheck.png
/usr/share/icons/hicolor/32x32/apps/primecheck.png
/usr/share/icons/hicolor/48x48/apps/primecheck.png
/usr/share/icons/hicolor/64x64/apps/primecheck.png
/usr/share/icons/hicolor/scalable/apps/primecheck.svg
/usr/share/man/man1/primecheck.1.gz
/usr/share/metainfo/io.github.primecheck.primecheck.metainfo.xml
FILES
(cd "$work/root" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort) > "$work/found"
diff "$work/expected" "$work/found" || fail "the package's files are not those expected (<) but (>)"

# desktop-file-validate exits 0 on hints too: clean means it says nothing.
validation=$(desktop-file-validate "$work/root/usr/share/applications/primecheck.desktop" 2>&1)
[ -z "$validation" ] || fail "desktop entry: $validation"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.xml || fail "AppStream metadata"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$work"/root/usr/share/metainfo/*.xml)
[ "$(echo "$release" | head -1)" = "$version" ] || fail "AppStream's latest release is not $version"

report=$(hardening-check "$work/root/usr/bin/primecheck" || true)
printf '%s\n' "$report"
for item in "Position Independent Executable" "Stack protected" "Read-only relocations" \
    "Immediate binding"; do
    printf '%s\n' "$report" | grep -q "^ $item: yes" || fail "hardening: '$item' is not yes"
done
# hardening-check sees fortification only in a call that had to be checked at run time, and the
# program has none: its buffers' sizes are either unknown to the compiler (libstdc++'s builtin
# copies, read() into the caller's buffer) or proven safe when it compiles. So the flag is checked
# where the package was compiled.
grep -q '^CMAKE_CXX_FLAGS:STRING=.*-D_FORTIFY_SOURCE=[1-9]' \
    "$root"/build-deb/primecheck-"$version"/obj-*/CMakeCache.txt ||
    fail "the package was not compiled with _FORTIFY_SOURCE"
echo "$(basename "$deb"): lintian, desktop entry, AppStream, hardening and files are clean"
