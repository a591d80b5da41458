#!/bin/bash
# Signs the packages in dist/ as `make release` does, with keys made for the run (ReleaseKeys.sh),
# and installs the release's signed .msi under Wine as TryMsi.sh installs dist's: the signed
# program, started from its shortcut, answers, and the signed package installs and removes quietly,
# leaving nothing. Run in build-win32 beside windows_installer.
#   TrySignedMsi.sh ROOT VERSION WINE DRIVER
set -eu
# shellcheck source=tests/package/WindowsInstaller.sh
source "$(dirname "$0")/../package/WindowsInstaller.sh"
[ "$(id -u)" -eq 0 ] || echo "needs root: signs in a root of a release with pbuilder through sudo"
# shellcheck source=tests/release/ReleaseKeys.sh
source "$(dirname "$0")/ReleaseKeys.sh"
# shellcheck source=tests/release/ReleaseTree.sh
source "$(dirname "$0")/ReleaseTree.sh"
trap 'stop_openpgp_agents; cleanup' EXIT

start=$SECONDS
# The address only goes into the manifests and the pages, which this test does not fetch: one in a
# domain reserved never to resolve. The release is made from the tree as it is, committed.
committed_copy "$root" "$work/tree"
PUBLIC_URL=https://primecheck.invalid/ "$work/tree/tools/release/release" sign "$work/release" \
    > "$work/release.log" 2>&1 ||
    { cat "$work/release.log"; fail "tools/release/release sign failed"; }
echo "released in $((SECONDS - start)) s with a test CA's certificate"
PRIMECHECK_PACKAGES=$work/release/$version TRY_MSI_INSTALL_ONLY=1 \
    "$(dirname "$0")/../package/TryMsi.sh" "$@"
