# shellcheck shell=bash
# What the checks of the Windows Installer package share; sourced by them, not run. From the
# arguments ROOT VERSION it sets msi and zip, the packages in dist/ (or in the folder
# PRIMECHECK_PACKAGES, a release's), skips the check where `make package` has not built them, and
# brings in the test scripts' support.
root=$1
version=$2
msi=${PRIMECHECK_PACKAGES:-$root/dist}/primecheck-$version-win32.msi
zip=${PRIMECHECK_PACKAGES:-$root/dist}/primecheck-$version-win32.zip
if [ ! -f "$msi" ]; then
    echo "SKIPPED: no $msi; make package builds it"
    exit 77
fi

# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
