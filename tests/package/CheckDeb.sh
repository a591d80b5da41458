#!/bin/bash
# Checks the Debian package that `make package` built for a release: in a fresh root of that
# release, with its own tools, lintian finds no error and no warning (in the package and, with
# this machine's, in its source package), the desktop entry and the AppStream metadata validate,
# autopkgtest passes the source's debian/tests on the package installed, and piuparts installs,
# removes and purges it with nothing left (CheckDebInRoot.sh);
# the program carries Debian's hardening and is code for the package's architecture; the version
# is the project's for that release; it depends on no development package and on no exact version
# of Qt; and it holds exactly the files a user should get.
#   CheckDeb.sh ROOT VERSION SUFFIX     (SUFFIX: deb12, deb13, as in tools/packages/releases)
# A package cross-built for another architecture (ARCH: arm64, armhf) gets the same checks but
# two: in place of autopkgtest and piuparts, apt installs it in a root of its release with ARCH
# added, its test runs the program under qemu's user-mode emulator QEMU, and apt purges it
# (CheckDebInRoot.sh). It must also depend on the same packages as this machine's.
#   CheckDeb.sh ROOT VERSION SUFFIX ARCH QEMU
set -eu
# shellcheck source=tests/package/ReleaseDeb.sh
source "$(dirname "$0")/ReleaseDeb.sh"
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
fail_context="$release $arch"

# The tests come from the source package that the .deb was built from. piuparts starts from the
# release's base root in the cache, which is bound in.
dsc=$root/build-deb/primecheck_$debian_version~$suffix.dsc
[ -f "$dsc" ] || fail "no $dsc, which make package leaves beside the .deb"
cp "$deb" "$work/"
dcmd cp "$dsc" "$work/"
cache=${PRIMECHECK_PACKAGE_CACHE:-$root/build-cache}
build_log=$root/build-deb/$release.log
if [ "$arch" = "$machine_arch" ]; then
    root_packages="lintian desktop-file-utils appstream autopkgtest piuparts"
    foreign=()
    checks="autopkgtest or piuparts"
    in_root=("$cache/$release.tar")
else
    # One root checks the packages of every architecture cross-built, made once for them all:
    # the tools, what the package's tests depend on (but the package), installed beforehand, and
    # those architectures added. (In the root of this machine's package autopkgtest installs the
    # tests' dependencies with it: with them installed beforehand, the program started by the
    # test on a busy machine sometimes never showed its window.)
    test_depends=$(sed -n '/^Depends:/,/^[^ ]/{s/^Depends://;/^[^ ]/d;p}' \
        "$root/debian/tests/control" | tr -d ' ' | tr ',' '\n' | grep -vx -e primecheck -e '')
    root_packages="lintian desktop-file-utils appstream $(echo $test_depends)"
    foreign=(--foreign "$(paste -s -d ' ' "$root/tools/packages/cross-architectures")")
    checks="apt's install and purge, or the test under the emulator"
    cp "$5" "$work/"
    in_root=(--emulator "$work/$(basename "$5")")
    build_log=$root/build-deb/$release-$arch.log
fi
start=$(date +%s)
"$root/tools/packages/release-root" run "$release" --with "$root_packages" "${foreign[@]}" "$work" \
    "$cache" -- "$(dirname "$0")/CheckDebInRoot.sh" "$work/$(basename "$deb")" \
    "$work/$(basename "$dsc")" "${in_root[@]}" > "$work/root.log" 2>&1 || {
    cat "$work/root.log"
    fail "lintian, the desktop entry, the AppStream metadata, $checks in a $release root"
}
sed -n '/^lintian [0-9]/,$p' "$work/root.log" | grep -v '^I: ' || true
# What the root took beyond the checks in it: unpacking it (and making it, on the first run).
grep '^release-root: made ' "$work/root.log" || true
echo "the root, entered and left: $(($(date +%s) - start)) s"

[ "$(dpkg-deb -f "$deb" Version)" = "$debian_version~$suffix" ] ||
    fail "the package's version is not $debian_version~$suffix"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *-dev*) fail "depends on a development package: $depends" ;; esac
# Within a release Qt is updated too; an exact version would make the package uninstallable then.
case "$depends" in *qt*"(="*) fail "depends on an exact version of Qt: $depends" ;; esac
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package is not for $arch"
# The packages depended on are the same for every architecture, if not their versions.
names() { echo "$1" | tr ',' '\n' | sed 's/(.*//; s/ //g' | LC_ALL=C sort; }
native_deb=$root/dist/primecheck_$debian_version~${suffix}_$machine_arch.deb
if [ "$arch" != "$machine_arch" ] && [ -f "$native_deb" ]; then
    native_depends=$(dpkg-deb -f "$native_deb" Depends)
    [ "$(names "$depends")" = "$(names "$native_depends")" ] ||
        fail "depends on $depends, where the $machine_arch package depends on $native_depends"
fi

dpkg-deb -x "$deb" "$work/root"
cat > "$work/expected" <<'FILES'
/usr/bin/primecheck
/usr/share/applications/primecheck.desktop
/usr/share/doc/primecheck/changelog.Debian.gz
/usr/share/doc/primecheck/copyright
/usr/share/icons/hicolor/128x128/apps/primecheck.png
/usr/share/icons/hicolor/256x256/apps/primecheck.png
/usr/share/icons/hicolor/32x32/apps/primecheck.png
/usr/share/icons/hicolor/48x48/apps/primecheck.png
/usr/share/icons/hicolor/64x64/apps/primecheck.png
/usr/share/icons/hicolor/scalable/apps/primecheck.svg
/usr/share/man/man1/primecheck.1.gz
/usr/share/man/ru/man1/primecheck.1.gz
/usr/share/metainfo/io.github.primecheck.primecheck.metainfo.xml
FILES
# From Debian 13 on, lintian's warning of the homepage left out is overridden.
[ "$suffix" = deb12 ] || echo /usr/share/lintian/overrides/primecheck >> "$work/expected"
(cd "$work/root" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort) > "$work/found"
LC_ALL=C sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/found" || fail "the package's files are not those expected (<) but (>)"

latest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$work"/root/usr/share/metainfo/*.xml)
[ "$(echo "$latest" | head -1)" = "$version" ] || fail "AppStream's latest release is not $version"

report=$(hardening-check "$work/root/usr/bin/primecheck" || true)
printf '%s\n' "$report"
for item in "Position Independent Executable" "Stack protected" "Read-only relocations" \
    "Immediate binding"; do
    printf '%s\n' "$report" | grep -q "^ $item: yes" || fail "hardening: '$item' is not yes"
done
# The program is built for the package's architecture as Debian defines it: for armhf, ARMv7 code
# with the hard-float calling convention of EABI version 5 (VFP registers), which a Raspberry Pi
# from the Pi 2 on runs and the ARMv6 of the Pi 1 does not.
case "$arch" in
    amd64) expected=("Machine: *Advanced Micro Devices X86-64") ;;
    arm64) expected=("Machine: *AArch64") ;;
    armhf) expected=("Machine: *ARM$" "Flags: .*Version5 EABI, hard-float ABI"
                     "Tag_CPU_arch: v7$" "Tag_ABI_VFP_args: VFP registers$") ;;
    *) fail "no expectation of the program's code for $arch" ;;
esac
elf=$(readelf --file-header --arch-specific "$work/root/usr/bin/primecheck")
for item in "${expected[@]}"; do
    printf '%s\n' "$elf" | grep -q "^ *$item" || fail "the program is not for $arch: no '$item'"
done
# hardening-check sees fortification only in a call that had to be checked at run time, and the
# program has none: its buffers' sizes are either unknown to the compiler (libstdc++'s builtin
# copies, read() into the caller's buffer) or proven safe when it compiles. So the flag is checked
# in the commands of the build's log, which debhelper has make print.
compile=$(grep -E -- '-c "?[^ ]*/ui/main\.cpp"?$' "$build_log") ||
    fail "no compile command in $build_log"
printf '%s\n' "$compile" | grep -q -- '-D_FORTIFY_SOURCE=[1-9]' ||
    fail "the package was not compiled with _FORTIFY_SOURCE"
echo "$(basename "$deb"): lintian, desktop entry, AppStream, hardening and files are clean"
