#!/bin/bash
# Checks the upgrade from one Debian release to the next that the README promises: in a fresh root
# of the first release in tools/packages/releases, its package installed with apt, the system
# upgraded to the last release (apt full-upgrade), and that release's package installed over it as a
# newer version; the program then starts from its menu entry and answers, as autopkgtest runs the
# source's debian/tests (UpgradeDebInRoot.sh does that part). The next release's packages that the
# upgrade downloads stay in its cache of packages, for its roots and later runs.
# First, before any package is needed, the order of the versions that apt upgrades by, as dpkg
# compares them, across the releases, the Debian revisions and the versions.
#   UpgradeDeb.sh ROOT VERSION
set -eu
root=$(cd "$1" && pwd)
version=$2
read -r old_suffix old_release < <(head -n 1 "$root/tools/packages/releases")
read -r new_suffix new_release < <(tail -n 1 "$root/tools/packages/releases")
arch=$(dpkg --print-architecture)
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"

# VERSION-N, and the packages' VERSION-N~debNN.
debian_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
revision=${debian_version##*-}
[ "$debian_version" = "$version-$revision" ] ||
    fail "debian/changelog is at $debian_version, not $version with a Debian revision"
next_version=${version%.*}.$((${version##*.} + 1))
# Each line: a version, and one that apt must take over it, for the reason that follows.
while read -r lower higher why; do
    dpkg --compare-versions "$lower" lt "$higher" || fail "$lower is not below $higher: $why"
    printf '%-22s < %-22s %s\n' "$lower" "$higher" "$why"
done <<ORDER
$debian_version~$old_suffix $debian_version~$new_suffix upgrading Debian upgrades the package
$debian_version~$new_suffix $debian_version Debian's own package of the version supersedes ours
$version~$new_suffix $debian_version~$old_suffix a package without a Debian revision, as the first release's, is below every revision
$debian_version~$new_suffix $version-$((revision + 1))~$new_suffix a fix to the packaging alone supersedes the package
$version-$((revision + 1))~$new_suffix $next_version-1~$old_suffix a newer version supersedes every revision of an older
$debian_version $next_version-1~$old_suffix Debian's own package of an older version is superseded by ours of a newer
ORDER

old_deb=$root/dist/primecheck_$debian_version~${old_suffix}_$arch.deb
new_deb=$root/dist/primecheck_$debian_version~${new_suffix}_$arch.deb
for deb in "$old_deb" "$new_deb"; do
    if [ ! -f "$deb" ]; then
        echo "SKIPPED: no $deb; make package builds it"
        exit 77
    fi
done
[ "$(id -u)" -eq 0 ] || echo "needs root: enters a root of $old_release with pbuilder through sudo"
fail_context="$old_release to $new_release"

dsc=$root/build-deb/primecheck_$debian_version~$new_suffix.dsc
[ -f "$dsc" ] || fail "no $dsc, which make package leaves beside the .deb"
cp "$old_deb" "$new_deb" "$work/"
dcmd cp "$dsc" "$work/"
archives=${PRIMECHECK_PACKAGE_CACHE:-$root/build-cache}/$new_release-apt
mkdir -p "$archives"
"$root/tools/packages/release-root" run "$old_release" "$work" "$archives" -- \
    "$(dirname "$0")/UpgradeDebInRoot.sh" "$work/$(basename "$old_deb")" \
    "$work/$(basename "$new_deb")" "$work/$(basename "$dsc")" "$new_release" "$archives" \
    > "$work/root.log" 2>&1 || {
    grep -v '^I: ' "$work/root.log" | tail -n 80
    fail "the upgrade failed"
}
sed -n 's/^upgrade: //p' "$work/root.log"
