#!/bin/bash
# Checks the upgrade from one Debian release to the next that the README promises: in a fresh root
# of the first release in tools/packages/releases, its package installed with apt, the system
# upgraded to the last release (apt full-upgrade), and that release's package installed over it as a
# newer version; the program then starts from its menu entry and answers, as autopkgtest runs the
# source's debian/tests (UpgradeDebInRoot.sh does that part). The next release's packages that the
# upgrade downloads stay in its cache of packages, for its roots and later runs.
#   UpgradeDeb.sh ROOT VERSION
set -eu
root=$(cd "$1" && pwd)
version=$2
read -r old_suffix old_release < <(head -n 1 "$root/tools/packages/releases")
read -r new_suffix new_release < <(tail -n 1 "$root/tools/packages/releases")
arch=$(dpkg --print-architecture)
old_deb=$root/dist/primecheck_$version~${old_suffix}_$arch.deb
new_deb=$root/dist/primecheck_$version~${new_suffix}_$arch.deb
for deb in "$old_deb" "$new_deb"; do
    if [ ! -f "$deb" ]; then
        echo "SKIPPED: no $deb; make package builds it"
        exit 77
    fi
done
[ "$(id -u)" -eq 0 ] || echo "needs root: enters a root of $old_release with pbuilder through sudo"
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
fail_context="$old_release to $new_release"

dsc=$root/build-deb/primecheck_$version~$new_suffix.dsc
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
